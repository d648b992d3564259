#pragma once
// The Device Manager's small decisions that depend only on texts and numbers:
// which service a tree node stands for, whether a handset node is a group,
// the data ports' frame caption. Kept apart from the window so they can be
// checked as tables.

#include <QString>

#include <optional>

namespace orvel {

// The service a new device under the selected ISDN node gets (15: none known).
int ServiceForNewDevice(const QString &nodeKey);
// The service named in the pop-up's "Add ISDN device (...)" caption for a
// clicked node; nothing when the caption stays as it is.
std::optional<int> ServiceInAddCaption(const QString &nodeKey);
// A handset group node ("HANDSET ..." or "Missing ...").
bool IsAHandsetNode(const QString &text);
// The data ports' frame caption; empty: unchanged.
QString PortFrameCaption(int terminalModel);

} // namespace orvel
