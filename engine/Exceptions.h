#pragma once
// The error classes of the system. Every fault that the calculator does not
// handle itself ends the handler where it arises and is shown in the error box
// (see ErrorBoxText).

#include <exception>
#include <string>

class Exception : public std::exception {
public:
    explicit Exception(std::string message) : FMessage(std::move(message)) {}
    const char* what() const noexcept override { return FMessage.c_str(); }
    const std::string& Message() const noexcept { return FMessage; }

private:
    std::string FMessage;
};

// A text that is no number: "'%s' is not a valid floating point value".
class EConvertError : public Exception {
public:
    using Exception::Exception;
};

// Faults of the floating-point arithmetic.
class EExternal : public Exception {
public:
    using Exception::Exception;
};
class EMathError : public EExternal {
public:
    using EExternal::EExternal;
};
class EOverflow : public EMathError {
public:
    EOverflow() : EMathError("Floating point overflow") {}
};
class EZeroDivide : public EMathError {
public:
    EZeroDivide() : EMathError("Floating point division by zero") {}
};
class EInvalidOp : public EMathError {
public:
    EInvalidOp() : EMathError("Invalid floating point operation") {}
};

// The text the default error box shows for a message: the message with a full
// stop appended when it is not empty and its last byte's code is above that of
// ".".  ErrorBoxText("Floating point overflow") == "Floating point overflow."
std::string ErrorBoxText(const std::string& message);
