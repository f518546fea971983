// The error kinds the engine, the toy and the platform raise. Each carries what a reader of the message
// needs (parameter, path, value) both in its text and as a field that tests and handlers can read.
#pragma once

#include <cstdint>
#include <exception>
#include <string>
#include <vector>

namespace platform {

// The general error; every other kind derives from it. It keeps the call stack of the place that raised
// it, for the console reports of errors nobody handles.
class Exception : public std::exception {
public:
    explicit Exception(std::string message);
    const char* what() const noexcept override { return message.c_str(); }
    const std::string& Message() const noexcept { return message; }
    // Return addresses from the raising code outwards.
    const std::vector<void*>& Trace() const noexcept { return trace; }

private:
    std::string message;
    std::vector<void*> trace;
};

// An argument that is wrong for the call. ParamName() is empty where no single parameter is to blame.
class ArgumentException : public Exception {
public:
    explicit ArgumentException(std::string message, std::string paramName = {});
    const std::string& ParamName() const noexcept { return paramName; }

private:
    std::string paramName;
};

class ArgumentNullException : public ArgumentException {
public:
    explicit ArgumentNullException(std::string paramName, std::string message = {});
};

class ArgumentOutOfRangeException : public ArgumentException {
public:
    ArgumentOutOfRangeException(std::string paramName, std::string message);
};

// An enum argument holding a value that the enum does not name.
class InvalidEnumArgumentException : public ArgumentException {
public:
    InvalidEnumArgumentException(std::string paramName, std::int64_t value, std::string enumType);
    std::int64_t Value() const noexcept { return value; }
    const std::string& EnumType() const noexcept { return enumType; }

private:
    std::int64_t value;
    std::string enumType;
};

class InvalidOperationException : public Exception {
public:
    explicit InvalidOperationException(std::string message);
};

// An object read as a type it does not have. TargetType() names the type that was asked for.
class InvalidCastException : public Exception {
public:
    explicit InvalidCastException(std::string message, std::string targetType = {});
    const std::string& TargetType() const noexcept { return targetType; }

private:
    std::string targetType;
};

class IndexOutOfRangeException : public Exception {
public:
    IndexOutOfRangeException(std::string message, std::int64_t index);
    std::int64_t Index() const noexcept { return index; }

private:
    std::int64_t index;
};

class FileNotFoundException : public Exception {
public:
    FileNotFoundException(std::string message, std::string path);
    const std::string& Path() const noexcept { return path; }

private:
    std::string path;
};

class OverflowException : public Exception {
public:
    explicit OverflowException(std::string message);
};

class NotImplementedException : public Exception {
public:
    explicit NotImplementedException(std::string message);
};

// A failed audio-session call; Status() is the status code the session returned.
class AudioSessionException : public Exception {
public:
    AudioSessionException(std::string message, std::int32_t status);
    std::int32_t Status() const noexcept { return status; }

private:
    std::int32_t status;
};

// A readable name of the dynamic type of an exception object, for console reports.
std::string ExceptionTypeName(const std::exception& error);

// The kind and message of the exception in flight, or the type of whatever was thrown if it is not a
// std::exception. Call only from inside a catch block.
std::string DescribeCurrentException();

// The same followed, on the same line, by where a platform::Exception was raised: its call stack, the
// innermost function first, named where the program's symbols are exported.
std::string DescribeCurrentExceptionWithTrace();

} // namespace platform
