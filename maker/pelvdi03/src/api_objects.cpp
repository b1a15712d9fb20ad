// Device objects, their change notices and the device's parameters.

#include <algorithm>
#include <cstring>

#include "clients.h"
#include "device.h"
#include "internal.h"
#include "pelvdi03.h"

using namespace pelx::vdi;

namespace {

// The bytes a value takes in a buffer of `size` bytes: numbers may go into
// fewer bytes when they fit them; texts take their terminating zero.
DWORD valueSize(const ObjectSpec& spec, const Bytes& value, DWORD size) {
    // A stored text has no terminating zero, so it counts one byte more here: "abc" needs 4.
    const size_t whole = value.size() + (spec.type == VDI_TYPE_TEXT ? 1 : 0);
    if (whole <= size)
        return static_cast<DWORD>(whole);
    // A number may lose its last bytes only when they are all zero. With size 2, the stored bytes
    // 05 00 00 00 fit and give 2, while 00 00 01 00 give the whole 4; a result above size tells
    // vdiDOXReadTrap that the buffer is too small.
    const bool fits = isNumberType(spec.type) && std::all_of(value.begin() + size, value.end(),
                                                             [](uint8_t b) { return b == 0; });
    return fits ? size : static_cast<DWORD>(whole);
}

// Copies a value out: numbers may go into fewer bytes when they fit them.
LONG giveValue(const ObjectSpec& spec, const Bytes& value, void* buffer, DWORD size, WORD* type,
               DWORD* length) {
    // A null buffer passes only with size 0, when nothing is copied.
    if (!buffer && size > 0)
        return VDI_E_INVALID_ARGUMENT;
    Bytes out = value;
    if (spec.type == VDI_TYPE_TEXT)
        out.push_back(0);
    if (out.size() > size) {
        // The same test as in valueSize, and the two must agree: vdiDOXReadTrap takes a change off
        // its queue on valueSize's answer and copies it out with this function.
        const bool fits = isNumberType(spec.type) && std::all_of(out.begin() + size, out.end(),
                                                                 [](uint8_t b) { return b == 0; });
        if (!fits) {
            if (length)
                *length = static_cast<DWORD>(out.size());
            return VDI_E_BUFFER_TOO_SMALL;
        }
        out.resize(size);
    }
    if (size) {
        // The rest of the buffer is cleared, so a one-byte 07 read into four bytes arrives as 07
        // 00 00 00 with nothing left over from the caller.
        std::memset(buffer, 0, size);
        std::memcpy(buffer, out.data(), out.size());
    }
    if (type)
        *type = spec.type;
    if (length)
        *length = static_cast<DWORD>(out.size());
    // The count is that of the bytes copied, with a text's terminating zero included.
    return static_cast<LONG>(out.size());
}

// Gate for the DOX calls: the handle must name a client of this process, and that client must have
// called vdiDOXRegister. The client is handed out only on success.
LONG checkDox(DWORD handle, std::shared_ptr<Client>* out) {
    auto c = findClient(handle);
    if (!c)
        return VDI_E_INVALID_CLIENT;
    if (!c->doxRegistered)
        return VDI_E_DOX_NOT_REGISTERED;
    *out = std::move(c);
    return VDI_OK;
}

}  // namespace

extern "C" {

// Answers 1 or 0 rather than a status, so an unknown handle and a failed store update look the
// same to the caller.
LONG vdiDOXRegister(HVDICLIENT handle, HWND window, UINT message) {
    auto c = findClient(handle);
    if (!c)
        return 0;
    const LONG r = c->device->store().update([&](DeviceState& s) {
        // The client's earlier entry goes first, so that registering twice leaves one entry. Its
        // notice ranges and queued changes go with it and have to be enabled again.
        std::erase_if(s.dox, [&](const DoxRegistration& d) {
            return d.holder.isSelf() && d.holder.client == handle;
        });
        // Without a window no entry is stored. The client still counts as registered and may read
        // and set values, but vdiDOXEnableNotification answers VDI_E_NO_WINDOW.
        if (window) {
            DoxRegistration d;
            d.holder = Holder::self(handle, 0);
            d.window = window;
            d.message = message;
            s.dox.push_back(std::move(d));
        }
        return true;
    });
    if (r < 0)
        return 0;
    c->doxRegistered = true;
    c->doxWindow = window;
    c->doxMessage = message;
    return 1;
}

LONG vdiDOXUnRegister(HVDICLIENT handle) {
    auto c = findClient(handle);
    if (!c)
        return VDI_E_INVALID_CLIENT;
    // Unregistering twice, or without having registered, is no error.
    if (!c->doxRegistered)
        return VDI_OK;
    c->doxRegistered = false;
    c->doxWindow = 0;
    return c->device->store().update([&](DeviceState& s) {
        // Both tests are needed, because the state also holds entries for which isSelf is false
        // and a handle number alone does not settle whose entry it is.
        const auto n = std::erase_if(s.dox, [&](const DoxRegistration& d) {
            return d.holder.isSelf() && d.holder.client == handle;
        });
        return n > 0;
    });
}

LONG vdiDOXEnableNotification(HVDICLIENT handle, DWORD first, DWORD last) {
    std::shared_ptr<Client> c;
    if (LONG r = checkDox(handle, &c); r < 0)
        return r;
    // Equal ends are accepted and name a single object.
    if (first > last)
        return VDI_E_INVALID_ARGUMENT;
    if (!c->doxWindow)
        return VDI_E_NO_WINDOW;
    bool found = false;
    const LONG r = c->device->store().update([&](DeviceState& s) {
        for (auto& d : s.dox)
            if (d.holder.isSelf() && d.holder.client == handle) {
                // Ranges add up over calls; none replaces an earlier one.
                d.ranges.emplace_back(first, last);
                found = true;
            }
        return found;
    });
    if (r < 0)
        return r;
    // The client can have a window on record while the state has no entry for it, which is
    // answered like a missing window.
    return found ? VDI_OK : VDI_E_NO_WINDOW;
}

LONG vdiDOXReadTrap(HVDICLIENT handle, WORD* object, void* value, DWORD size, DWORD* length,
                    WORD* type) {
    std::shared_ptr<Client> c;
    if (LONG r = checkDox(handle, &c); r < 0)
        return r;
    // The change stays queued until it is read whole: a caller whose buffer
    // is too small learns the size and can ask again with a larger one.
    // Entries for objects this library does not know are dropped on the way.
    std::optional<ObjectChange> change;
    const ObjectSpec* spec = nullptr;
    DWORD needed = 0;
    const LONG r = c->device->store().update([&](DeviceState& s) {
        bool dropped = false;
        for (auto& d : s.dox) {
            if (!d.holder.isSelf() || d.holder.client != handle)
                continue;
            // Takes at most one change per call, the oldest whose object is known. The lambda
            // returns true when it took entries off the queue, including when it only dropped
            // unknown ones.
            while (!d.queue.empty()) {
                spec = findObject(d.queue.front().object);
                if (!spec) {
                    d.queue.pop_front();
                    dropped = true;
                    continue;
                }
                needed = valueSize(*spec, d.queue.front().value, size);
                // Left at the front of the queue, so the next call meets the same change again.
                if (needed > size)
                    return dropped;
                change = d.queue.front();
                d.queue.pop_front();
                return true;
            }
        }
        return dropped;
    });
    if (r < 0)
        return r;
    if (!change) {
        // A refused change has needed above size and so above 0; zero here means that no known
        // change was waiting.
        if (needed == 0)
            return 0;
        if (length)
            *length = needed;
        return VDI_E_BUFFER_TOO_SMALL;
    }
    if (object)
        *object = change->object;
    const LONG given = giveValue(*spec, change->value, value, size, type, length);
    // One change was read; the number of its bytes goes out through length, not through the
    // result.
    return given < 0 ? given : 1;
}

LONG vdiDOXGetObjectValue(HVDICLIENT handle, DWORD object, void* buffer, DWORD size, WORD* type,
                          DWORD* length) {
    std::shared_ptr<Client> c;
    if (LONG r = checkDox(handle, &c); r < 0)
        return r;
    const ObjectSpec* spec = findObject(object);
    if (!spec)
        return VDI_E_UNKNOWN_OBJECT;
    DeviceState s;
    if (LONG r = c->device->store().read(&s); r < 0)
        return r;
    // The value comes from the stored state, so it can be given even when the device cannot be
    // reached.
    const LONG given = giveValue(*spec, objectValue(s, *spec), buffer, size, type, length);
    if (given < 0)
        return given;
    // VDI_W_CACHED takes the place of the byte count. The buffer is filled all the same, and the
    // count is then found only in length.
    return c->device->reachable(s) == VDI_OK ? given : VDI_W_CACHED;
}

LONG vdiDOXSetObjectValue(HVDICLIENT handle, DWORD object, const void* data, WORD type,
                          DWORD length, void* result, DWORD resultSize, DWORD* resultLength) {
    std::shared_ptr<Client> c;
    if (LONG r = checkDox(handle, &c); r < 0)
        return r;
    const ObjectSpec* spec = findObject(object);
    if (!spec)
        return VDI_E_UNKNOWN_OBJECT;
    if (spec->readOnly)
        return VDI_E_READ_ONLY;
    Bytes value;
    if (LONG r = normaliseValue(*spec, static_cast<const uint8_t*>(data), type, length, &value);
        r < 0)
        return r;
    LONG refused = VDI_OK;
    const LONG r = c->device->store().update([&](DeviceState& s) {
        // Checked inside the update, on the same state that takes the value. The lambda can only
        // return a bool, so the reason for a refusal travels out in refused.
        refused = c->device->reachable(s);
        if (refused < 0)
            return false;
        s.objects[spec->number] = value;
        return true;
    });
    if (r < 0)
        return r;
    if (refused < 0)
        return refused;
    if (result) {
        // Gives back the normalised value as stored, not the caller's bytes. The store already has
        // it at this point, so an error from here concerns only the result buffer.
        const LONG given = giveValue(*spec, value, result, resultSize, nullptr, resultLength);
        if (given < 0)
            return given;
    }
    // At least 1, so that a value of no bytes still reads as a success with a positive result.
    return std::max<LONG>(1, static_cast<LONG>(value.size()));
}

LONG vdiParmGetInt(HVDICLIENT handle, DWORD number, LONG* value) {
    auto c = findClient(handle);
    if (!c)
        return VDI_E_INVALID_CLIENT;
    if (!value)
        return VDI_E_INVALID_ARGUMENT;
    const ParameterSpec* p = findParameter(number);
    if (!p)
        return VDI_E_UNKNOWN_PARAMETER;
    DeviceState s;
    if (LONG r = c->device->store().read(&s); r < 0)
        return r;
    // The state holds only parameters that have been set; the others answer with the default of
    // their specification.
    auto it = s.parameters.find(number);
    *value = it == s.parameters.end() ? p->defaultValue : it->second;
    return c->device->reachable(s) == VDI_OK ? VDI_OK : VDI_W_CACHED;
}

LONG vdiParmSetInt(HVDICLIENT handle, DWORD number, LONG value) {
    auto c = findClient(handle);
    if (!c)
        return VDI_E_INVALID_CLIENT;
    const ParameterSpec* p = findParameter(number);
    if (!p)
        return VDI_E_UNKNOWN_PARAMETER;
    // Both limits are themselves allowed values.
    if (value < p->minimum || value > p->maximum)
        return VDI_E_BAD_VALUE;
    LONG refused = VDI_OK;
    const LONG r = c->device->store().update([&](DeviceState& s) {
        refused = c->device->reachable(s);
        if (refused < 0)
            return false;
        s.parameters[number] = value;
        return true;
    });
    // A failure of the store comes before the device's own refusal.
    return r < 0 ? r : refused;
}

}  // extern "C"
