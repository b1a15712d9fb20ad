#pragma once
// A named piece of memory shared by the processes of the user's session, with
// a lock that survives a holder's death. Made by the first process that opens
// it and zeroed afresh when no process that had it open is still running.
// Mode 0600; the name holds a random token kept in the private session
// directory, so parallel sessions (and tests) never meet and no other user
// can know it. Segments that every process left without closing (killed, or
// ended without destructors) are removed by the next process that opens one.

#include <cstddef>
#include <functional>
#include <memory>
#include <span>
#include <string>

namespace pelx {

class SharedSegment {
public:
    // Called while nobody else can see the segment, with its zeroed payload.
    using Initializer = std::function<void(std::span<std::byte> payload)>;

    // Opens (or makes) the segment `name` of `kind` with `payloadSize` bytes. A
    // segment that exists keeps its own size. `kind` tells apart users of the
    // same name for different purposes. Null on failure, *error saying why.
    static std::unique_ptr<SharedSegment> open(const std::string& kind, const std::string& name,
                                               std::size_t payloadSize, const Initializer& init,
                                               std::string* error = nullptr);

    // The system-wide name under which the segment of `kind` and `name` lives
    // for the current session directory (empty when there is none).
    static std::string systemName(const std::string& kind, const std::string& name);

    ~SharedSegment();
    SharedSegment(const SharedSegment&) = delete;
    SharedSegment& operator=(const SharedSegment&) = delete;

    std::span<std::byte> payload() const { return payload_; }
    // True for the process that made (or remade) the segment.
    bool created() const { return created_; }

    // Holds the segment's lock. When the previous holder died while holding
    // it, ownerDied() is true: the holder should check the data it guards.
    class Guard {
    public:
        Guard(Guard&& other) noexcept;
        Guard(const Guard&) = delete;
        Guard& operator=(const Guard&) = delete;
        ~Guard();
        bool ownerDied() const { return ownerDied_; }
        // False only on a programming error (the lock taken twice by one
        // thread): the guarded data must not be touched then.
        bool locked() const { return mutex_ != nullptr; }

    private:
        friend class SharedSegment;
        Guard(void* mutex, bool ownerDied) : mutex_(mutex), ownerDied_(ownerDied) {}
        void* mutex_;
        bool ownerDied_;
    };
    Guard lock();

    struct Header;  // the layout at the start of the segment

private:
    SharedSegment() = default;
    Header* header_ = nullptr;
    std::size_t mappedSize_ = 0;
    std::span<std::byte> payload_;
    std::string systemName_;
    std::string lockPath_;
    int fd_ = -1;
    bool created_ = false;
};

}  // namespace pelx
