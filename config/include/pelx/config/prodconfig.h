#pragma once
// The product configuration: where "prodinfo.ini" lies, the product's global
// strings, macro expansion, module keys, per-model baselines and a few ini
// helpers.
//
// This library is compiled into every deliverable (static, hidden symbols);
// each copy keeps its own process-wide state (global string table, registry
// path pieces). Results follow the product's conventions: lengths, 0 for
// missing, never an exception.

#include <cstddef>

#include "pelx/resmodule.h"
#include "pelx/wintypes.h"

// ---- Expansion flags ------------------------------------------------------
// Low byte: delimiter character; 0 means ';' for comment cutting and ','
// for GetIniParam.
constexpr DWORD INI_DELIM_MASK = 0x00FF;
constexpr DWORD INI_QUOTES = 0x0100;       // quotes group text; "" is one quote
constexpr DWORD INI_UNQUOTE = 0x0200;      // with INI_QUOTES: remove the quotes
constexpr DWORD INI_CUT_COMMENT = 0x0400;  // cut at the first delimiter outside quotes
constexpr DWORD INI_EXPAND = 0x0800;       // expand $name$ macros
constexpr DWORD INI_TRIM_LEADING = 0x1000;
constexpr DWORD INI_TRIM_TRAILING = 0x2000;
constexpr DWORD INI_SHORT_PATH = 0x8000;  // canonical path; empty when it fails
// The two combinations the product uses.
constexpr DWORD INI_FLAGS_EXPANDED = 0x3C00;  // cut comments, expand, trim
constexpr DWORD INI_FLAGS_RAW = 0x3500;       // quote-aware comment cut, trim

// Longest macro name (longer text between dollar signs is not a macro).
constexpr int MACRO_NAME_MAX = 49;
// Nesting bound of macro expansion: deeper text is left as written.
constexpr int MACRO_DEPTH_MAX = 16;

// A resolver writes the value of macro `name` into out (at most capacity-1
// characters plus a terminating zero; capacity may be 1) and answers the
// length written; 0 means "not mine", and the macro stays as written.
typedef int (*MacroResolver)(const char* name, char* out, int capacity, void* data);

// ---- Module records -------------------------------------------------------
constexpr int MODULE_PATH_MAX = 260;
struct MODULEENTRY {
    char szFullPath[MODULE_PATH_MAX];      // directory joined with the file name
    char szDirectory[MODULE_PATH_MAX];     // field 3, expanded
    char szResourcePath[MODULE_PATH_MAX];  // language resource module (may be empty)
    int nResourceFlag;                     // M of field 4: nonzero = has a resource module
};

// ---- Product ini ----------------------------------------------------------

// Finds "prodinfo.ini" for the module (beside it, else through its
// indirection file or its own ".ini"), optionally replaced by the entry
// `indirectionName` of its "Indirection" section. Nonzero when the file named
// in buf exists (buf holds the path even when it does not).
BOOL FindProductIni(HINSTANCE module, const char* indirectionName, char* buf, DWORD size);

// The module handle of the deliverable this copy of the library is compiled
// into (the program, or the shared library).
HINSTANCE GetConfigModule();

// Builds the process's global string table (once; an explicit iniPath
// replaces the table) and reads the "Registry Paths" section. A null section
// takes "Global Strings" followed by the chosen language section. Answers the
// number of entries in the table.
int LoadGlobalStrings(HINSTANCE module, const char* iniPath = nullptr,
                      const char* section = nullptr);
// Frees the table; the number of entries it held.
int UnloadGlobalStrings();
// The value of a table entry (case-blind, first match); its length, 0 when
// missing.
int GetGlobalString(const char* name, char* buf, int size);

// Reads section/key of iniPath and applies the expansion flags (macros with
// the ini resolver). Length after expansion, 0 when missing.
int GetIniString(const char* section, const char* key, char* buf, int size, const char* iniPath,
                 DWORD flags);

// Applies the flags to the text in buf (in place). Length of the result.
int ExpandMacros(char* buf, int size, DWORD flags, MacroResolver resolver, void* data);

// The five resolvers. Their data:
//   IniMacroResolver      const char* ini path
//   ModuleMacroResolver   const char* product ini path
//   RegistryMacroResolver const REGMACRODATA*
//   ResStringResolver     const HINSTANCE* (the resource module)
//   TableMacroResolver    unused
struct REGMACRODATA {
    int nSection;
    DWORD dwDeviceID;
};
int IniMacroResolver(const char* name, char* out, int capacity, void* data);
int ModuleMacroResolver(const char* name, char* out, int capacity, void* data);
int RegistryMacroResolver(const char* name, char* out, int capacity, void* data);
int ResStringResolver(const char* name, char* out, int capacity, void* data);
int TableMacroResolver(const char* name, char* out, int capacity, void* data);

// ---- Module keys ----------------------------------------------------------

// Fills the record from "Module File Names" (all fields empty when the key
// is unknown or the product ini cannot be found).
void GetModuleEntry(HINSTANCE module, const char* moduleKey, MODULEENTRY* entry);
// Copies the module's full path; nonzero when that file exists.
BOOL GetModulePath(HINSTANCE module, const char* moduleKey, char* buf, DWORD size);
// Loads the module's language resource module; `module` itself when the key
// has none or it cannot be loaded. Free the result with FreeResModule.
HINSTANCE LoadResourceModule(HINSTANCE module, const char* moduleKey);

// ---- Baselines and models --------------------------------------------------

// 16-bit sum of the name taken as little-endian 16-bit words.
WORD GetModelIDFromName(const char* productName);
// Reads key from "Model <id>", else "Product Baselines" (flags 0x3C00) of the
// given ini, else of the product ini.
int GetBaselineString(const char* key, WORD modelID, char* buf, int size, const char* iniPath,
                      HINSTANCE module);
LONG GetBaselineInt(const char* key, WORD modelID, LONG def, const char* iniPath, HINSTANCE module);

// ---- Ini helpers -------------------------------------------------------------

// Field `index` (1-based) of a delimited list, at most 255 characters.
int GetIniParam(const char* list, int index, char* buf, int size, DWORD flags);

// Key list: keys separated by zero bytes, ending with an empty key.
typedef int (*IniFieldProc)(void* user, const char* key, char* value, int size, void* user2);
int EnumIniFields(const char* iniPath, const char* section, const char* keyList, IniFieldProc proc,
                  void* user);

// Binary values as two upper-case hex digits per byte.
int GetIniBinary(const char* section, const char* key, BYTE* buf, int count, const char* iniPath);
int WriteIniBinary(const char* section, const char* key, const BYTE* bytes, int count,
                   const char* iniPath);

// ---- Tester switches ("PELTEST.INI", section "Tester Info") -----------------
LONG GetTesterSwitch(const char* name);
