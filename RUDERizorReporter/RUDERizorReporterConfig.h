#pragma once

#include <cstdint>

namespace ruderizor {

// How a reporter catches crashes and names the frames of its reports.
class RUDERizorReporterConfig {
public:
    // 0: signal handlers for the six fatal signals. 1 asks for a kernel
    // exception server, which this platform does not have: the same signal
    // handlers stand in for it. Any other value installs no handler.
    enum SignalHandlerType : uint64_t { BSD = 0, Mach = 1 };
    // Bit flags: 1 looks frames up in each image's symbol table; 2 would look
    // them up in an object runtime's metadata (none exists here); 0 records
    // addresses only.
    enum SymbolicationStrategy : uint64_t { None = 0, SymbolTable = 1, ObjectRuntime = 2, All = 3 };

    RUDERizorReporterConfig() : RUDERizorReporterConfig(BSD, None) {}
    RUDERizorReporterConfig(uint64_t signalHandlerType, uint64_t symbolicationStrategy,
                            bool shouldRegisterUncaughtExceptionHandler = true)
        : signalHandlerType_(signalHandlerType),
          symbolicationStrategy_(symbolicationStrategy),
          shouldRegisterUncaughtExceptionHandler_(shouldRegisterUncaughtExceptionHandler) {}

    static RUDERizorReporterConfig defaultConfiguration() { return RUDERizorReporterConfig(); }

    uint64_t signalHandlerType() const { return signalHandlerType_; }
    uint64_t symbolicationStrategy() const { return symbolicationStrategy_; }
    bool shouldRegisterUncaughtExceptionHandler() const { return shouldRegisterUncaughtExceptionHandler_; }

private:
    uint64_t signalHandlerType_;
    uint64_t symbolicationStrategy_;
    bool shouldRegisterUncaughtExceptionHandler_;
};

}  // namespace ruderizor
