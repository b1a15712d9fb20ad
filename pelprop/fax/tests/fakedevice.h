/*
 * FakeDevice implements both device interfaces, so a test can hand the same object to a model's
 * constructor and to its readAll and apply. Tests fill the public maps, run a model and then
 * inspect the maps and the write logs. Object writes land in the map that reads use, so a second
 * model sees what the first one wrote.
 */
#pragma once
// An in-memory device for the fax pages: objects by number, reads that fail
// on request, and a record of every write.

#include <map>
#include <set>
#include <string>
#include <vector>

#include "pelx/fax/faxdevice.h"
#include "pelx/sheets/deviceobjects.h"

namespace pelx::fax::testing {

class FakeDevice : public sheets::DeviceObjects, public FaxDevice {
public:
    std::map<WORD, sheets::DoxValue> objects;
    std::map<WORD, WORD> types;
    std::set<WORD> failing;  // reads of these fail
    std::vector<WORD> writes;
    std::map<int, LONG> items;
    std::map<DWORD, LONG> params;
    std::set<DWORD> failingParams;
    std::vector<DWORD> paramWrites;
    std::string ini, prodIni;

    // Leaves no trace in writes, so preparing a test does not disturb the log.
    void put(WORD object, WORD type, sheets::DoxValue v) {
        objects[object] = std::move(v);
        types[object] = type;
    }

    DWORD deviceId() override { return 1; }
    bool registerAccess(HWND, UINT) override { return true; }
    void unregisterAccess() override {}
    bool registered() const override { return true; }
    LONG enableNotification(WORD) override { return 0; }
    sheets::RawRead read(WORD object) override {
        sheets::RawRead r;
        const auto it = objects.find(object);
        // An object that was never put fails just like one listed in failing.
        if (failing.count(object) || it == objects.end()) {
            r.status = -5;
            return r;
        }
        r.type = types[object];
        // The value is encoded by its stored type so that models decode raw bytes. It has to fit
        // in r.buffer.
        const auto bytes = sheets::encodeValue(r.type, it->second);
        r.length = static_cast<DWORD>(bytes.size());
        std::copy(bytes.begin(), bytes.end(), r.buffer.begin());
        return r;
    }
    LONG write(WORD object, WORD type, const sheets::DoxValue& v) override {
        writes.push_back(object);
        put(object, type, v);
        return 0;
    }
    LONG readTrap(sheets::RawChange*) override { return 0; }
    std::string iniPath() override { return ini; }

    LONG info(int item) override { return items.count(item) ? items[item] : 0; }
    LONG getParam(DWORD n, LONG* v) override {
        // A parameter without a value fails too, and *v then stays as it was.
        if (failingParams.count(n) || !params.count(n))
            return -5;
        *v = params[n];
        return 0;
    }
    LONG setParam(DWORD n, LONG v) override {
        // Logged before the failure check, so an empty paramWrites proves that no write was even
        // tried.
        paramWrites.push_back(n);
        if (failingParams.count(n))
            return -5;
        params[n] = v;
        return 0;
    }
    std::string productIni() override { return prodIni; }
};

}  // namespace pelx::fax::testing
