// Error kinds: construction of their messages, and readable descriptions for console reports.
#include "platform/system/Errors.h"

#include <cxxabi.h>
#include <execinfo.h>

#include <cstdlib>
#include <memory>
#include <typeinfo>

namespace platform {

namespace {

// Example: ("Bad size", "x") gives "Bad size (parameter 'x')", and an empty name leaves the
// message unchanged.
std::string WithParam(std::string message, const std::string& paramName) {
    if (!paramName.empty()) {
        message += " (parameter '" + paramName + "')";
    }
    return message;
}

// __cxa_demangle returns malloc'd memory, hence free as the deleter. On any failure the name is
// returned as given, so names that are already plain pass through.
std::string Demangle(const char* name) {
    int status = 0;
    std::unique_ptr<char, void (*)(void*)> readable(abi::__cxa_demangle(name, nullptr, nullptr, &status),
                                                    std::free);
    return status == 0 && readable ? std::string(readable.get()) : std::string(name);
}

// One frame as backtrace_symbols gives it ("file(mangled+0x1f) [0x...]"), with the function demangled.
std::string DescribeFrame(const char* symbol) {
    // Takes the text between the first '(' and the next '+', so "app(_Z3foov+0x1f) [0x4005]"
    // yields "_Z3foov", demangled to "foo()". With no name there, as in "(+0x1f)", the whole line
    // is kept.
    const std::string text(symbol);
    const auto open = text.find('(');
    const auto plus = text.find('+', open == std::string::npos ? 0 : open);
    if (open != std::string::npos && plus != std::string::npos && plus > open + 1) {
        return Demangle(text.substr(open + 1, plus - open - 1).c_str());
    }
    return text;
}

} // namespace

Exception::Exception(std::string message)
    : message(std::move(message)) {
    // At most 32 frames are kept, and backtrace drops the outermost ones of a deeper stack.
    void* frames[32];
    const int count = backtrace(frames, 32);
    // The first frame is this constructor.
    if (count > 1) {
        trace.assign(frames + 1, frames + count);
    }
}

// Base initialisers run before members, so WithParam reads paramName before the member initialiser
// moves it away.
ArgumentException::ArgumentException(std::string message, std::string paramName)
    : Exception(WithParam(std::move(message), paramName))
    , paramName(std::move(paramName)) {}

// An empty message is replaced by the default text, and the parameter is still appended by
// ArgumentException.
ArgumentNullException::ArgumentNullException(std::string paramName, std::string message)
    : ArgumentException(message.empty() ? "Value cannot be null" : std::move(message), std::move(paramName)) {
}

ArgumentOutOfRangeException::ArgumentOutOfRangeException(std::string paramName, std::string message)
    : ArgumentException(std::move(message), std::move(paramName)) {}

// Example: ("mode", 7, "Mode") gives "The value 7 is invalid for enum type 'Mode' (parameter
// 'mode')".
InvalidEnumArgumentException::InvalidEnumArgumentException(std::string paramName, std::int64_t value,
                                                           std::string enumType)
    : ArgumentException("The value " + std::to_string(value) + " is invalid for enum type '" + enumType + "'",
                        std::move(paramName))
    , value(value)
    , enumType(std::move(enumType)) {}

InvalidOperationException::InvalidOperationException(std::string message)
    : Exception(std::move(message)) {}

InvalidCastException::InvalidCastException(std::string message, std::string targetType)
    : Exception(std::move(message))
    , targetType(std::move(targetType)) {}

IndexOutOfRangeException::IndexOutOfRangeException(std::string message, std::int64_t index)
    : Exception(std::move(message) + " (index " + std::to_string(index) + ")")
    , index(index) {}

FileNotFoundException::FileNotFoundException(std::string message, std::string path)
    : Exception(std::move(message))
    , path(std::move(path)) {}

OverflowException::OverflowException(std::string message)
    : Exception(std::move(message)) {}

NotImplementedException::NotImplementedException(std::string message)
    : Exception(std::move(message)) {}

AudioSessionException::AudioSessionException(std::string message, std::int32_t status)
    : Exception(std::move(message) + " (status " + std::to_string(status) + ")")
    , status(status) {}

std::string ExceptionTypeName(const std::exception& error) {
    return Demangle(typeid(error).name());
}

// Rethrows the exception in flight only to sort it by type. With no exception in flight, throw;
// calls std::terminate.
std::string DescribeCurrentException() {
    try {
        throw;
    } catch (const std::exception& error) {
        return ExceptionTypeName(error) + ": " + error.what();
    } catch (...) {
        // For a thrown int this gives "int: (not a std::exception)".
        const std::type_info* type = abi::__cxa_current_exception_type();
        return (type ? Demangle(type->name()) : std::string("unknown exception")) +
               ": (not a std::exception)";
    }
}

std::string DescribeCurrentExceptionWithTrace() {
    std::string text = DescribeCurrentException();
    // A second rethrow, to reach the trace that only platform::Exception carries.
    try {
        throw;
    } catch (const Exception& error) {
        const std::vector<void*>& trace = error.Trace();
        if (!trace.empty()) {
            // backtrace_symbols returns one malloc'd block holding the pointers and their strings,
            // freed as a whole.
            std::unique_ptr<char*, void (*)(void*)> symbols(
                backtrace_symbols(trace.data(), static_cast<int>(trace.size())), std::free);
            if (symbols) {
                text += " | raised at ";
                for (std::size_t i = 0; i < trace.size(); ++i) {
                    // Frames are joined innermost first, giving, for example, "Type: message |
                    // raised at f() < g() < main".
                    text += (i == 0 ? "" : " < ") + DescribeFrame(symbols.get()[i]);
                }
            }
        }
    } catch (...) {
        // Nothing is known of where other objects were thrown.
    }
    return text;
}

} // namespace platform
