#pragma once
// Secrets typed by the operator in the command-line modes.

#include <QString>

#include <optional>

class QTextStream;

namespace orvel {

// The owner password from the terminal without echo, or as one line from
// standard input when that is not a terminal. Never from anywhere else.
std::optional<QString> ReadOwnerPassword(QTextStream &prompt);
// A secret line read the same way, after the label.
std::optional<QString> ReadSecret(QTextStream &prompt, const QString &label);

} // namespace orvel
