#pragma once
// The program's error classes. Every failure inside the program is one of these; guarded
// operations catch the general class `Exception` only.

#include <cstdint>
#include <exception>
#include <string>

class Exception : public std::exception {
  public:
    explicit Exception(std::string message) : Message(std::move(message)) {}
    ~Exception() override;
    const char* what() const noexcept override { return Message.c_str(); }

    std::string Message;
};

// A failed automation call or a failed platform operation, carrying its status.
class EOleSysError : public Exception {
  public:
    EOleSysError(std::string message, int32_t errorCode)
        : Exception(std::move(message)), ErrorCode(errorCode) {}
    ~EOleSysError() override;

    int32_t ErrorCode;
};

// An automation error raised by a component, carrying the component's own description.
class EOleException : public EOleSysError {
  public:
    EOleException(std::string message, int32_t errorCode, std::string source,
                  std::string helpFile = {}, int32_t helpContext = 0)
        : EOleSysError(std::move(message), errorCode),
          Source(std::move(source)),
          HelpFile(std::move(helpFile)),
          HelpContext(helpContext) {}
    ~EOleException() override;

    std::string Source;
    std::string HelpFile;
    int32_t HelpContext;
};

// Variant operations: invalid operations, failed conversions and overflows.
class EVariantError : public Exception {
  public:
    using Exception::Exception;
    ~EVariantError() override;
};

class EVariantTypeCastError : public EVariantError {
  public:
    using EVariantError::EVariantError;
    ~EVariantTypeCastError() override;
};

class EVariantOverflowError : public EVariantError {
  public:
    using EVariantError::EVariantError;
    ~EVariantOverflowError() override;
};

// Refusals of a data set; the message begins with the data set's component name.
class EDatabaseError : public Exception {
  public:
    using Exception::Exception;
    ~EDatabaseError() override;
};
