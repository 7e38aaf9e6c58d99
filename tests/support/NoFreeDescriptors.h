#pragma once

#include <sys/resource.h>

namespace support {

// While it lives, this process can open no file, folder, pipe or socket: the
// system answers EMFILE ("Too many open files"), as it answers a busy program
// that holds every descriptor it may. The limit of open files is lowered to
// nothing and put back when the object goes; descriptors already open keep
// working. The limit is the whole process's, so make one only while no other
// thread of the test opens anything, and start capturing standard error
// before it (the capture opens a file).
class NoFreeDescriptors {
public:
    NoFreeDescriptors();
    ~NoFreeDescriptors();
    NoFreeDescriptors(const NoFreeDescriptors&) = delete;
    NoFreeDescriptors& operator=(const NoFreeDescriptors&) = delete;

    // False when the limit could not be lowered.
    bool inForce() const { return inForce_; }

private:
    rlimit saved_{};
    bool inForce_ = false;
};

}  // namespace support
