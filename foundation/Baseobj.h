// Root of the program's own non-visual classes and the exceptions they raise.
#pragma once

#include <stdexcept>
#include <string>
#include <utility>

// Every failure is an exception carrying its user-visible message.
class Exception : public std::runtime_error {
 public:
  explicit Exception(const std::string& Msg) : std::runtime_error(Msg) {}
};

// Index out of range or capacity out of bounds on one of the paged lists.
class EListError : public Exception {
  using Exception::Exception;
};
// An item of another class read through a typed accessor.
class EInvalidCast : public Exception {
  using Exception::Exception;
};
// Stream failures: a short read, a failed write, a file that cannot be opened or created.
class EStreamError : public Exception {
  using Exception::Exception;
};
class EReadError : public EStreamError {
  using EStreamError::EStreamError;
};
class EWriteError : public EStreamError {
  using EStreamError::EStreamError;
};
class EFOpenError : public EStreamError {
  using EStreamError::EStreamError;
};
class EFCreateError : public EStreamError {
  using EStreamError::EStreamError;
};
// A name that opens but is no regular file (a folder, pipe or device): reading it would
// block or take a folder's size for data. Reason() is the text after the file name.
class EFNotRegularError : public EFOpenError {
 public:
  EFNotRegularError(const std::string& Msg, std::string Reason)
      : EFOpenError(Msg), FReason(std::move(Reason)) {}
  const std::string& Reason() const { return FReason; }

 private:
  std::string FReason;
};

class TBaseObject {
 public:
  TBaseObject() = default;
  virtual ~TBaseObject() = default;
  TBaseObject(const TBaseObject&) = delete;
  TBaseObject& operator=(const TBaseObject&) = delete;

  // The name an error message reports; each class that can appear in one overrides it.
  virtual const char* ClassName() const { return "TBaseObject"; }
};
