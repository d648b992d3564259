#pragma once
// Keeping passwords short-lived in memory: their buffers are overwritten when
// they are done with, and a process that holds one leaves no core dump.

#include <QByteArray>
#include <QString>

#include <string>

namespace orvel {

// Overwrites the characters of a buffer that holds a secret with zeros and
// leaves it empty. The storage stays allocated until the object goes, so
// that what is freed holds nothing.
// A buffer whose storage is shared with other objects (an implicitly shared
// copy, or text that is not the object's own) is only let go: the storage
// belongs to the others too and is overwritten by the last of them.
void WipeSecret(QByteArray &bytes);
void WipeSecret(QString &text);
void WipeSecret(std::string &text);

// From now until the process ends, no core dump is written and no other
// process of the same user may read this one's memory. Copies of a secret
// outlive every wipe in buffers the program does not own (the link's
// outgoing queue, the C library's, the kernel's), so this is not undone
// once a secret was in the process. False when the system refused either.
bool KeepSecretsOutOfCoreDumps();

} // namespace orvel
