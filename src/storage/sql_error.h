#pragma once

#include <QString>

#include <stdexcept>

// An engine error that an operation passes on to its caller (opening a query,
// allocating an id).
namespace newsvane {

class SqlError : public std::runtime_error {
  public:
    explicit SqlError(const QString& message) : std::runtime_error(message.toStdString()) {}
};

} // namespace newsvane
