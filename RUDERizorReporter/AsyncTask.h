#pragma once

#include <sys/types.h>

#include <cstddef>
#include <cstdint>

#include "RUDERizorReporter/AsyncByteOrder.h"
#include "RUDERizorReporter/RUDERizorError.h"

namespace ruderizor {

// Checked reads of this process's memory, safe to use on any address inside a
// signal handler: an unmapped or unreadable address is answered with an error
// code, never with a fault. The task is the process id; on Linux the reporter
// only ever reads its own process (getpid()).
using ruderizor_task_t = pid_t;

// Whether base + offset stays within 0 … 2^64 - 1; when it does and `result`
// is not null, the sum is stored there.
bool ruderizor_async_address_apply_offset(uint64_t base, int64_t offset, uint64_t* result);

// Copies `length` bytes at address + offset of `task` into `dest`.
// RUDERIZOR_ENOMEM when address + offset leaves the address space (nothing is
// read), RUDERIZOR_ENOTFOUND for memory that is not mapped or not readable,
// RUDERIZOR_EACCESS when the kernel refuses the read itself, RUDERIZOR_EUNKNOWN
// for anything else. Reads go through process_vm_readv; where that call is
// refused (a seccomp filter), each chunk is probed through a pipe instead,
// which the kernel checks the same way.
ruderizor_error_t ruderizor_async_task_memcpy(ruderizor_task_t task, uint64_t address, int64_t offset,
                                              void* dest, size_t length);

// How ruderizor_async_task_memcpy reads: Automatic tries process_vm_readv
// first; PipeProbe always uses the pipe (tests use it to check that path).
enum class TaskReadMode { Automatic, PipeProbe };
void ruderizor_async_task_set_read_mode(TaskReadMode mode);

// Reads one value of 1, 2, 4 or 8 bytes and passes it through `byteorder`.
ruderizor_error_t ruderizor_async_task_read_uint8(ruderizor_task_t task, uint64_t address, int64_t offset,
                                                  uint8_t* result);
ruderizor_error_t ruderizor_async_task_read_uint16(ruderizor_task_t task,
                                                   const RUderizor_async_byteorder* byteorder,
                                                   uint64_t address, int64_t offset, uint16_t* result);
ruderizor_error_t ruderizor_async_task_read_uint32(ruderizor_task_t task,
                                                   const RUderizor_async_byteorder* byteorder,
                                                   uint64_t address, int64_t offset, uint32_t* result);
ruderizor_error_t ruderizor_async_task_read_uint64(ruderizor_task_t task,
                                                   const RUderizor_async_byteorder* byteorder,
                                                   uint64_t address, int64_t offset, uint64_t* result);

// The calling thread's kernel id (gettid()).
pid_t ruderizor_async_thread_self();

}  // namespace ruderizor
