/*
 * Writes one crash report while the process's other threads are stopped: the header, then the
 * system, machine, application and process sections, the signal, an optional uncaught exception,
 * every thread's stack, the loaded images and optional custom data. Each large section gets a
 * share of the file's size limit. How many frames or images fit is learned by counting before
 * anything is written. Stage times go into a file-level record that
 * ruderizor_log_writer_last_timings exposes, and the stopped threads are resumed unless the caller
 * asks otherwise.
 */
#include <protobuf-c/protobuf-c.h>
#include <time.h>

#include <cstring>

#include "RUDERizorReporter/AsyncTask.h"
#include "RUDERizorReporter/FrameCursor.h"
#include "RUDERizorReporter/RUDERizorLogWriter.h"
#include "RUDERizorReporter/ReportFieldPacker.h"
#include "RUDERizorReporter/SignalNames.h"
#include "RUDERizorReporter/ThreadStopper.h"

// The crash-time half of the writer: every section of the report, packed
// field by field. Each sub-message is packed twice over the same code, first
// only counting (a null file) to learn its length, then for real, so nothing
// is built in memory.
namespace ruderizor {
namespace {

// Caps every walked thread and every exception at this many frames, and sizes the program-counter
// array of a walked thread.
constexpr uint32_t kMaxFrames = 512;
// Symbol names are kept to 255 bytes plus their NUL.
constexpr size_t kMaxSymbolName = 256;
// Room kept free of frames for the message heads around them.
constexpr uint64_t kSlack = 64;

// Values of the format's enumerations.
constexpr int32_t kOperatingSystemLinux = 5;
constexpr int32_t kArchitectureX86_64 = 1;
constexpr int32_t kTypeEncodingMach = 1;

// Cleared at the start of each write and added to while unwinding; read afterwards through
// ruderizor_log_writer_last_timings.
ruderizor_write_timings lastTimings;

uint64_t monotonicNow() {
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    // Nanoseconds; if clock_gettime fails, the zeroed timespec gives 0.
    return static_cast<uint64_t>(now.tv_sec) * 1'000'000'000u + static_cast<uint64_t>(now.tv_nsec);
}

size_t pack(ruderizor_async_file* file, uint32_t field, ProtobufCType type, const void* value) {
    return ruderizor_writer_pack(file, field, type, value);
}

size_t packString(ruderizor_async_file* file, uint32_t field, const char* text) {
    // A null text is packed as an empty string, so the field is still present with length 0.
    return pack(file, field, PROTOBUF_C_TYPE_STRING, text != nullptr ? text : "");
}

size_t packUInt64(ruderizor_async_file* file, uint32_t field, uint64_t value) {
    return pack(file, field, PROTOBUF_C_TYPE_UINT64, &value);
}

size_t packUInt32(ruderizor_async_file* file, uint32_t field, uint32_t value) {
    return pack(file, field, PROTOBUF_C_TYPE_UINT32, &value);
}

size_t packEnum(ruderizor_async_file* file, uint32_t field, int32_t value) {
    return pack(file, field, PROTOBUF_C_TYPE_ENUM, &value);
}

size_t packBool(ruderizor_async_file* file, uint32_t field, bool value) {
    return pack(file, field, PROTOBUF_C_TYPE_BOOL, &value);
}

// Packs a sub-message whose content `body(file)` writes: its head with the
// counted length, then the content. Answers the bytes taken.
template <typename Body>
size_t packMessage(ruderizor_async_file* file, uint32_t field, Body&& body) {
    // `body` runs twice and must produce the same bytes both times, or the length in the head
    // would not match the content. A body packing field 3 with the value 4096 counts 1 tag byte
    // plus 2 varint bytes, so the head carries 3.
    uint32_t length = static_cast<uint32_t>(body(nullptr));
    size_t size = pack(file, field, PROTOBUF_C_TYPE_MESSAGE, &length);
    if (file != nullptr) {
        body(file);
    }
    // The total is answered even when only counting, which lets an enclosing packMessage size its
    // own content.
    return size + length;
}

// "#<number>" for a signal or code without a name, in a caller's buffer.
const char* numbered(int value, char* buffer) {
    char digits[12];
    size_t count = 0;
    // Negating in unsigned arithmetic also covers INT_MIN, whose magnitude does not fit an int.
    unsigned magnitude = value < 0 ? 0u - static_cast<unsigned>(value) : static_cast<unsigned>(value);
    do {
        digits[count++] = static_cast<char>('0' + magnitude % 10);
        magnitude /= 10;
    } while (magnitude != 0);
    size_t at = 0;
    buffer[at++] = '#';
    if (value < 0) {
        buffer[at++] = '-';
    }
    while (count > 0) {
        buffer[at++] = digits[--count];
    }
    // Digits were gathered lowest first and are copied back in reverse, so -5 gives "#-5". The
    // longest result takes 13 bytes with the NUL, which fits the 16-byte buffers the callers pass.
    buffer[at] = '\0';
    return buffer;
}

struct FoundSymbol {
    bool found;
    uint64_t start;
    char name[kMaxSymbolName];
};

// If called more than once, the last symbol reported wins; a name longer than the buffer is cut at
// 255 bytes.
void keepSymbol(uint64_t start, const char* name, void* context) {
    auto* symbol = static_cast<FoundSymbol*>(context);
    symbol->found = true;
    symbol->start = start;
    size_t length = strnlen(name, kMaxSymbolName - 1);
    memcpy(symbol->name, name, length);
    symbol->name[length] = '\0';
}

struct Walk {
    ruderizor_log_writer* writer;
    ruderizor_async_image_list* images;
};

// Each call looks the symbol up again, once for the counting pass and once for the writing pass. A
// frame is a message with the pc in field 3 and, when a symbol was found, a field-6 message
// holding its name and start.
size_t packFrame(ruderizor_async_file* file, const Walk& walk, uint32_t field, uint64_t pc) {
    FoundSymbol symbol{};
    if (walk.writer->symbol_strategy != 0) {
        const ruderizor_async_elf_image* image = ruderizor_async_image_list_find(walk.images, pc);
        if (image != nullptr) {
            ruderizor_async_find_symbol(image, walk.writer->symbol_strategy, pc, &keepSymbol, &symbol);
        }
    }
    return packMessage(file, field, [&](ruderizor_async_file* out) {
        size_t size = packUInt64(out, 3, pc);
        if (symbol.found) {
            size += packMessage(out, 6, [&](ruderizor_async_file* inner) {
                return packString(inner, 1, symbol.name) + packUInt64(inner, 2, symbol.start);
            });
        }
        return size;
    });
}

// Every register of the state is packed as a field-4 message of name and value. A register the
// state lacks goes out as 0, so the count is always ruderizor_async_thread_state_reg_count.
size_t packRegisters(ruderizor_async_file* file, const ruderizor_async_thread_state* state) {
    size_t size = 0;
    for (uint32_t reg = 0; reg < ruderizor_async_thread_state_reg_count(state); ++reg) {
        uint64_t value = ruderizor_async_thread_state_has_reg(state, reg)
                             ? ruderizor_async_thread_state_read_reg(state, reg)
                             : 0;
        const char* name = ruderizor_async_thread_state_reg_name(state, reg);
        size += packMessage(file, 4, [&](ruderizor_async_file* out) {
            return packString(out, 1, name) + packUInt64(out, 2, value);
        });
    }
    return size;
}

struct ThreadJob {
    uint32_t number;
    bool crashed;
    bool has_state;
    ruderizor_async_thread_state state;
};

// One walk of a thread's frames, kept so that sizing the thread and writing
// it read the same frames without walking the stack twice.
struct WalkedThread {
    uint32_t count;
    uint64_t pcs[kMaxFrames];
    // The first frame's registers, for the crashed thread.
    ruderizor_async_thread_state first;
};

// Collects up to kMaxFrames program counters, stopping at the first cursor step or register read
// that is not RUDERIZOR_FRAME_OK. Without a state the count stays 0. The time spent is added to
// the unwinding timing whether or not anything was found.
void walkThread(const Walk& walk, const ThreadJob& job, WalkedThread* walked) {
    uint64_t start = monotonicNow();
    walked->count = 0;
    if (job.has_state) {
        ruderizor_async_frame_cursor cursor;
        ruderizor_async_frame_cursor_init(&cursor, walk.images->task, &job.state, walk.images);
        while (walked->count < kMaxFrames &&
               ruderizor_async_frame_cursor_next(&cursor) == RUDERIZOR_FRAME_OK) {
            uint64_t pc = 0;
            if (ruderizor_async_frame_cursor_get_reg(&cursor, 0, &pc) != RUDERIZOR_FRAME_OK) {
                break;
            }
            if (walked->count == 0) {
                // Only the first frame's registers are kept; packRegisters writes them for the
                // crashed thread.
                ruderizor_async_thread_state_copy(&walked->first, &cursor.current_frame);
            }
            walked->pcs[walked->count++] = pc;
        }
    }
    lastTimings.unwinding += monotonicNow() - start;
}

// Packs `pcs` as frames in `field` after `size` bytes of other content and
// answers the new size. With a null file and a budget it counts how many
// frames fit (`frames` out); with a file it writes them all.
size_t packFrames(ruderizor_async_file* file, const Walk& walk, uint32_t field, const uint64_t* pcs,
                  uint32_t count, size_t size, uint64_t budget, uint32_t* frames) {
    uint32_t written = 0;
    while (written < count) {
        if (file != nullptr) {
            size += packFrame(file, walk, field, pcs[written]);
        } else {
            size_t frameSize = packFrame(nullptr, walk, field, pcs[written]);
            if (budget != 0 && size + frameSize > budget) {
                break;
            }
            size += frameSize;
        }
        ++written;
    }
    if (frames != nullptr) {
        *frames = written;
    }
    return size;
}

// The thread's content. With a null file and a budget it counts how many
// frames fit (`frames` out); with a file it writes exactly `frame_limit`.
size_t packThreadBody(ruderizor_async_file* file, const Walk& walk, const ThreadJob& job,
                      const WalkedThread& walked, uint32_t frame_limit, uint64_t budget, uint32_t* frames) {
    // The thread number goes in field 1, the crashed flag in field 3 and the frames in field 2.
    // Registers are written only for the crashed thread with at least one frame kept, since
    // `first` is copied only when a frame was read.
    size_t size = packUInt32(file, 1, job.number) + packBool(file, 3, job.crashed);
    uint32_t count = walked.count < frame_limit ? walked.count : frame_limit;
    if (job.crashed && count > 0) {
        size += packRegisters(file, &walked.first);
    }
    return packFrames(file, walk, 2, walked.pcs, count, size, budget, frames);
}

size_t packImage(ruderizor_async_file* file, const ruderizor_async_elf_image* image) {
    return packMessage(file, 4, [&](ruderizor_async_file* out) {
        size_t size = packUInt64(out, 2, image->size) + packUInt64(out, 1, image->header_address) +
                      packString(out, 3, image->name);
        // The build identifier and the CPU-type message are left out when empty or zero.
        if (image->build_id_length > 0) {
            ProtobufCBinaryData id{image->build_id_length, const_cast<uint8_t*>(image->build_id)};
            size += pack(out, 4, PROTOBUF_C_TYPE_BYTES, &id);
        }
        if (image->cpu_type != 0) {
            size += packMessage(out, 5, [&](ruderizor_async_file* inner) {
                return packEnum(inner, 1, kTypeEncodingMach) +
                       packUInt64(inner, 2, static_cast<uint64_t>(image->cpu_type)) +
                       packUInt64(inner, 3, static_cast<uint64_t>(image->cpu_subtype));
            });
        }
        return size;
    });
}

// Packs images in list order while they fit `budget` (0: no limit).
size_t packImages(ruderizor_async_file* file, ruderizor_async_image_list* images, uint64_t budget) {
    size_t size = 0;
    ruderizor_async_image_cursor cursor{};
    // Stops at the first image that does not fit, so later images are dropped even if they are
    // smaller. When writing, the same sizing runs first, so the images written are the ones
    // counted under that budget.
    while (const ruderizor_async_elf_image* image = ruderizor_async_image_list_next(images, &cursor)) {
        size_t imageSize = packImage(nullptr, image);
        if (budget != 0 && size + imageSize > budget) {
            break;
        }
        size += file != nullptr ? packImage(file, image) : imageSize;
    }
    return size;
}

// Sections are not written in field-number order; a wire-format reader takes fields in any order.
void packHeadSections(ruderizor_async_file* file, const ruderizor_log_writer* writer) {
    packMessage(file, 9, [&](ruderizor_async_file* out) {
        ProtobufCBinaryData uuid{sizeof(writer->uuid), const_cast<uint8_t*>(writer->uuid)};
        return packBool(out, 1, writer->user_requested) + pack(out, 2, PROTOBUF_C_TYPE_BYTES, &uuid);
    });
    time_t now = time(nullptr);
    // A failed time call is recorded as 0.
    int64_t timestamp = now == static_cast<time_t>(-1) ? 0 : static_cast<int64_t>(now);
    packMessage(file, 1, [&](ruderizor_async_file* out) {
        return packEnum(out, 1, kOperatingSystemLinux) + packString(out, 2, writer->os_version) +
               packString(out, 5, writer->os_build) + packEnum(out, 3, kArchitectureX86_64) +
               pack(out, 4, PROTOBUF_C_TYPE_INT64, &timestamp);
    });
    packMessage(file, 8, [&](ruderizor_async_file* out) {
        size_t size = writer->machine_model != nullptr ? packString(out, 1, writer->machine_model) : 0;
        size += packMessage(out, 2, [&](ruderizor_async_file* inner) {
            return packEnum(inner, 1, kTypeEncodingMach) +
                   packUInt64(inner, 2, static_cast<uint64_t>(writer->cpu_type)) +
                   packUInt64(inner, 3, static_cast<uint64_t>(writer->cpu_subtype));
        });
        return size + packUInt32(out, 3, writer->physical_cpu_count) +
               packUInt32(out, 4, writer->logical_cpu_count);
    });
    packMessage(file, 2, [&](ruderizor_async_file* out) {
        return packString(out, 1, writer->application_identifier) +
               packString(out, 2, writer->application_version) +
               packString(out, 3, writer->application_marketing_version);
    });
    packMessage(file, 7, [&](ruderizor_async_file* out) {
        return packString(out, 1, writer->process_name) +
               packUInt32(out, 2, static_cast<uint32_t>(writer->process_id)) +
               packString(out, 3, writer->process_path) + packString(out, 4, writer->parent_process_name) +
               packUInt32(out, 5, static_cast<uint32_t>(writer->parent_process_id)) +
               packBool(out, 6, writer->native) + packUInt64(out, 7, writer->process_start_time);
    });
}

void packSignal(ruderizor_async_file* file, const ruderizor_signal_info* info) {
    char signalBuffer[16];
    char codeBuffer[16];
    const char* name = ruderizor_signal_name(info->signal);
    const char* code = ruderizor_signal_code_name(info->signal, info->code);
    // Each fallback has its own buffer, since both strings must stay valid until packMessage has
    // run its body twice.
    if (name == nullptr) {
        name = numbered(info->signal, signalBuffer);
    }
    if (code == nullptr) {
        code = numbered(info->code, codeBuffer);
    }
    packMessage(file, 6, [&](ruderizor_async_file* out) {
        return packString(out, 1, name) + packString(out, 2, code) + packUInt64(out, 3, info->address);
    });
}

// The exception's content, counted or written as packThreadBody does.
size_t packExceptionBody(ruderizor_async_file* file, const Walk& walk, uint32_t frame_limit, uint64_t budget,
                         uint32_t* frames) {
    const auto& exception = walk.writer->uncaught_exception;
    size_t size = packString(file, 1, exception.name) + packString(file, 2, exception.reason);
    uint32_t count =
        exception.frame_count < frame_limit ? static_cast<uint32_t>(exception.frame_count) : frame_limit;
    return packFrames(file, walk, 3, exception.frames, count, size, budget, frames);
}

// The exception with as many of its frames as fit, with its name and reason,
// in half of the file: the threads and images need the other half.
void packException(ruderizor_async_file* file, const Walk& walk, uint64_t limit) {
    uint32_t frames = 0;
    // Counts how many of up to kMaxFrames frames fit in half the limit, name and reason included,
    // then writes exactly that many.
    packExceptionBody(nullptr, walk, kMaxFrames, limit / 2, &frames);
    packMessage(file, 5,
                [&](ruderizor_async_file* out) { return packExceptionBody(out, walk, frames, 0, nullptr); });
}

// The threads to write, in the kernel's order: the stopped ones with their
// registers, the calling one with `current_state` when it was given. Without
// a thread list only the calling thread is written.
template <typename Visit>
void forEachThread(uint32_t listed, pid_t self, pid_t crashed,
                   const ruderizor_async_thread_state* current_state, Visit&& visit) {
    ThreadJob job;
    uint32_t number = 0;
    // With no stopped threads listed, the loop runs once, for the calling thread.
    uint32_t count = listed == 0 ? 1 : listed;
    for (uint32_t i = 0; i < count; ++i) {
        pid_t tid = listed == 0 ? self : ruderizor_thread_stopper_thread(i);
        memset(&job, 0, sizeof(job));
        if (tid == self) {
            // The calling thread is skipped when no state was given for it; `number` is not
            // advanced, so the numbers stay contiguous.
            if (current_state == nullptr) {
                continue;
            }
            ruderizor_async_thread_state_copy(&job.state, current_state);
            job.has_state = true;
        } else {
            // A stopped thread whose registers could not be read is still written, with no frames.
            job.has_state = ruderizor_thread_stopper_state(i, &job.state);
        }
        job.number = number++;
        job.crashed = tid == crashed;
        visit(job);
    }
}

}  // namespace

const ruderizor_write_timings* ruderizor_log_writer_last_timings() {
    return &lastTimings;
}

ruderizor_error_t ruderizor_log_writer_write(ruderizor_log_writer* writer, pid_t crashed_thread,
                                             ruderizor_async_image_list* image_list,
                                             ruderizor_async_file* file,
                                             const ruderizor_signal_info* signal_info,
                                             const ruderizor_async_thread_state* current_state,
                                             bool keep_stopped) {
    lastTimings = {};
    lastTimings.started = monotonicNow();
    pid_t self = ruderizor_async_thread_self();
    // Other threads are stopped before any stack or image is read; a count of 0 makes
    // forEachThread write only the calling thread.
    uint32_t listed = ruderizor_thread_stopper_stop_all();
    lastTimings.stopped = monotonicNow();
    // The image list stays in reading mode until all images have been packed.
    ruderizor_async_image_list_set_reading(image_list, true);
    ruderizor_async_image_list_add_loader_images(image_list);
    Walk walk{writer, image_list};

    ruderizor_report_write_header(file);
    packHeadSections(file, writer);
    packSignal(file, signal_info);
    // All budgets below are fractions of this limit; a file limit of 0 means kReportSizeLimit.
    uint64_t limit = file->limit != 0 ? file->limit : kReportSizeLimit;
    if (writer->uncaught_exception.has_exception) {
        packException(file, walk, limit);
    }

    // What must still fit after the threads: the images (at most a quarter
    // of the file) and the custom data when it is small enough to keep.
    uint64_t imageBudget = limit / 4;
    // Images are sized once here with a quarter of the limit; the same budget is used when they
    // are written, so the counted and written sets agree.
    uint64_t imagesSize = packImages(nullptr, image_list, imageBudget);
    ProtobufCBinaryData custom{writer->custom_data_length, writer->custom_data};
    // Custom data is kept only if it, the images, everything written so far and the slack fit
    // strictly under the limit: with a limit of 1000, 300 written, images of 200 and custom data
    // of 400, the total is 964 < 1000, so it is kept.
    bool keepCustom =
        writer->custom_data != nullptr &&
        pack(nullptr, 10, PROTOBUF_C_TYPE_BYTES, &custom) + imagesSize + file->total + kSlack < limit;
    uint64_t tail =
        imagesSize + (keepCustom ? pack(nullptr, 10, PROTOBUF_C_TYPE_BYTES, &custom) : 0) + kSlack;
    // Room left for threads: with a limit of 1000, 300 written and a tail of 264, 436 bytes
    // remain; when the tail does not fit, 0.
    uint64_t available = file->total + tail < limit ? limit - file->total - tail : 0;

    // The crashed thread may use half of the room; the others share the rest.
    WalkedThread crashedWalk;
    WalkedThread otherWalk;
    crashedWalk.count = 0;
    uint64_t crashedSize = 0;
    uint32_t others = 0;
    // First pass: walk and size only the crashed thread, capped at about half the room plus slack,
    // and count the others.
    forEachThread(listed, self, crashed_thread, current_state, [&](const ThreadJob& job) {
        if (job.crashed) {
            walkThread(walk, job, &crashedWalk);
            uint32_t frames = 0;
            crashedSize =
                packThreadBody(nullptr, walk, job, crashedWalk, kMaxFrames, available / 2, &frames) + kSlack;
        } else {
            ++others;
        }
    });
    uint64_t shared = available > crashedSize ? available - crashedSize : 0;
    forEachThread(listed, self, crashed_thread, current_state, [&](const ThreadJob& job) {
        // Each other thread gets an equal share of what is left, and unused room passes on to
        // later ones. With 300 shared among 3, the first may use 100; if it takes 40, 300 - 40 -
        // 64 = 196 remain for 2, so the next may use 98.
        uint64_t budget = job.crashed ? available / 2 : (others > 0 ? shared / others : 0);
        // The crashed thread reuses the walk from the first pass; each other thread is walked once
        // into the shared buffer.
        const WalkedThread* walked = &crashedWalk;
        if (!job.crashed) {
            walkThread(walk, job, &otherWalk);
            walked = &otherWalk;
            others = others > 0 ? others - 1 : 0;
        }
        uint32_t frames = 0;
        uint64_t size = packThreadBody(nullptr, walk, job, *walked, kMaxFrames,
                                       budget > kSlack ? budget - kSlack : 1, &frames);
        if (!job.crashed) {
            shared = shared > size + kSlack ? shared - size - kSlack : 0;
        }
        // Writes exactly the frames counted above, so the head's length matches the content.
        packMessage(file, 3, [&](ruderizor_async_file* out) {
            return packThreadBody(out, walk, job, *walked, frames, 0, nullptr);
        });
    });

    packImages(file, image_list, imageBudget);
    if (keepCustom) {
        pack(file, 10, PROTOBUF_C_TYPE_BYTES, &custom);
    }
    ruderizor_async_image_list_set_reading(image_list, false);
    lastTimings.finished = monotonicNow();
    // Threads are resumed only if any were stopped and the caller did not ask to keep them
    // stopped.
    if (!keep_stopped && listed > 0) {
        ruderizor_thread_stopper_resume_all();
    }
    return RUDERIZOR_ESUCCESS;
}

}  // namespace ruderizor
