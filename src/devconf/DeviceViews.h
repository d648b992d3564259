#pragma once
// The Device Manager's views as data: the ISDN tree with the categories the
// terminal model offers, the four analog ports, the handsets with their two
// MSNs, and the three data port labels. Built from the config lines; the
// window only draws it. Building fills the registry of ids and MSNs in use
// that the editors check new devices against.
//
// A device the listing holds but no view has a place for (a service without
// a category on this terminal model, a second entry for an analog port or a
// data port, analog ports short of all four) is not dropped: it is put under
// the ISDN tree's root with its service and where it is attached, and
// registered, so that the operator can see why an id is in use and remove it.

#include "devconf/ConfigFront.h"
#include "devconf/DeviceRecord.h"
#include "devconf/DeviceRegistry.h"

#include <QList>
#include <QString>

#include <array>

namespace orvel {

struct ViewNode
{
    QString key; // unique within its tree
    QString text;
    int icon = 0; // picture number; 0: none
    QString tag;  // the device tag of a device node; empty otherwise
    QList<ViewNode> children;

    bool operator==(const ViewNode &) const = default;
};

struct PortLabel
{
    QString caption;
    QString tag;
};

class DeviceViews
{
public:
    // Data port labels by place: RS232(A), RS232(B), USB.
    static constexpr int PortLabelCount = 3;

    DeviceViews(DeviceRegistry &registry, ConfigFront &front);

    // The category keys under the ISDN root for a terminal model, in order.
    static QStringList CategoriesFor(int terminalModel);

    // Rebuilds every view from the lines (a fresh reading), emptying the
    // registry first; the devices no view took end up under the ISDN root.
    void Build(const QStringList &configLines, int terminalModel);
    // Starts empty views for the model: the root and its categories, no
    // analog port, no handset; the port labels lose their captions only.
    void Reset(int terminalModel);
    // Puts one record into the view of its kind and registers it.
    void AddDeviceToViews(const DeviceRecord &r);

    const ViewNode &isdnRoot() const { return m_isdnRoot; }
    const QList<ViewNode> &analogPorts() const { return m_analog; }
    const QList<ViewNode> &handsets() const { return m_handsets; }
    const std::array<PortLabel, PortLabelCount> &portLabels() const { return m_labels; }
    // The ISDN node selected after building: the last device added, else the root.
    const QString &selectedIsdnKey() const { return m_selectedIsdn; }

    // Texts and pictures of the nodes.
    static QString IsdnNodeText(const DeviceRecord &r);
    static int IsdnIcon(int service);
    static QString AnalogNodeText(const DeviceRecord &r);
    static int AnalogIcon(int service);
    static QString HandsetGroupText(const DeviceRecord &r);
    static QString HandsetMsnText(const DeviceRecord &r);
    static QString PortLabelCaption(const DeviceRecord &r);
    // A device under the ISDN root that no view had a place for: its id and
    // MSN, then its service and where it is attached ("Tel 2", "ISDN").
    static QString UnplacedNodeText(const DeviceRecord &r);
    static constexpr int RootIcon = 17;
    static constexpr int HandsetIcon = 4;
    static constexpr int MissingHandsetIcon = 9;

private:
    bool AddIsdnDeviceNode(const DeviceRecord &r);
    void AddAnalogPort(const DeviceRecord &r);
    // Puts the devices kept aside while building under the ISDN root.
    void PlaceTheRest();
    void SetPortLabel(const DeviceRecord &r);
    void AddHandsetMsn(const DeviceRecord &r);

    DeviceRegistry &m_registry;
    ConfigFront &m_front;
    ViewNode m_isdnRoot;
    QList<ViewNode> m_analog;
    QList<ViewNode> m_handsets;
    std::array<PortLabel, PortLabelCount> m_labels;
    std::array<DeviceRecord, 4> m_analogTable;
    std::array<bool, PortLabelCount> m_labelRead{}; // a data port was read for the label in this build
    QList<DeviceRecord> m_unplaced;                 // devices no view took, in listing order
    QString m_selectedIsdn;
};

} // namespace orvel
