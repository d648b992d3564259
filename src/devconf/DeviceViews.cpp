/*
 * Turns the unit's config lines into trees of nodes and port captions, and registers the ids and
 * MSNs of the devices it takes in. Build runs three steps in a fixed order: Reset empties the
 * views and the registry, AddDeviceToViews sends each parsed record to the handler of its kind,
 * and PlaceTheRest hangs what was put aside in m_unplaced under the ISDN root. Device nodes and
 * port labels carry their record as a tag, and later steps read records back from it with
 * ParseTag. Analog ports wait in m_analogTable until its four slots are filled.
 */
#include "devconf/DeviceViews.h"

#include <algorithm>

namespace orvel {

namespace {

bool hasKey(const QList<ViewNode> &nodes, const QString &key)
{
    return std::any_of(nodes.begin(), nodes.end(), [&key](const ViewNode &n) { return n.key == key; });
}

// Whether the key is used anywhere below the node.
bool hasKeyBelow(const ViewNode &node, const QString &key)
{
    return std::any_of(node.children.begin(), node.children.end(),
                       [&key](const ViewNode &n) { return n.key == key || hasKeyBelow(n, key); });
}

} // namespace

DeviceViews::DeviceViews(DeviceRegistry &registry, ConfigFront &front) : m_registry(registry), m_front(front)
{
    Reset(7);
}

QStringList DeviceViews::CategoriesFor(int terminalModel)
{
    QStringList keys{QStringLiteral("ISDNSPEECH")};
    switch (terminalModel) {
    case 0:
        keys << QStringLiteral("ISDNFAX") << QStringLiteral("ISDNSPEECH64") << QStringLiteral("ISDNAUDIO")
             << QStringLiteral("ISDNUDI") << QStringLiteral("ISDNV110") << QStringLiteral("FUDI128")
             << QStringLiteral("FV110128");
        break;
    case 3:
        keys << QStringLiteral("ISDNFAX") << QStringLiteral("ISDNSPEECH64") << QStringLiteral("ISDNAUDIO")
             << QStringLiteral("ISDNUDI") << QStringLiteral("ISDNV110");
        break;
    case 1:
    case 2:
        keys << QStringLiteral("ISDNFAX");
        break;
    default:
        keys << QStringLiteral("ISDNSPEECH64") << QStringLiteral("ISDNAUDIO") << QStringLiteral("ISDNUDI")
             << QStringLiteral("ISDNV110");
        break;
    }
    return keys;
}

void DeviceViews::Build(const QStringList &configLines, int terminalModel)
{
    Reset(terminalModel);
    // A line that does not parse comes back as the default record, whose Doid of -1 makes it
    // DeviceKind::None, so it adds nothing and the other lines still load.
    for (const QString &line : configLines)
        AddDeviceToViews(ParseConfigLine(line));
    PlaceTheRest();
}

void DeviceViews::PlaceTheRest()
{
    // Analog ports are shown only once all four were read; fewer are still
    // devices of the unit, with ids in use.
    if (m_analog.isEmpty()) {
        // AddAnalogPort registers no port while a slot is still empty, so without this step a unit
        // with two ports would have their ids look free.
        for (const DeviceRecord &slot : m_analogTable) {
            if (slot.Doid != 0) {
                m_registry.RegisterDevice(slot);
                m_unplaced << slot;
            }
        }
    }
    for (const DeviceRecord &r : std::as_const(m_unplaced)) {
        const QString tag = RecordToTag(r);
        // The same line twice would give two nodes of one key.
        QString key = tag;
        // A device listed twice has its first node under a category with the plain tag as key; the
        // second gets the tag with " #2", a third " #3". The node's tag field stays plain, so it
        // still parses.
        for (int n = 2; hasKeyBelow(m_isdnRoot, key); ++n)
            key = tag + QStringLiteral(" #") + QString::number(n);
        m_isdnRoot.children << ViewNode{key, UnplacedNodeText(r), IsdnIcon(r.Service), tag, {}};
    }
    m_unplaced.clear();
}

void DeviceViews::Reset(int terminalModel)
{
    for (PortLabel &label : m_labels)
        label.caption.clear();
    m_isdnRoot = ViewNode{QStringLiteral("ISDN"), QStringLiteral("ISDN DEVICE"), RootIcon, {}, {}};
    for (const QString &key : CategoriesFor(terminalModel)) {
        int service = 0;
        while (service < 16 && CategoryKey(service) != key)
            ++service;
        m_isdnRoot.children << ViewNode{key, ServiceName(service), 0, {}, {}};
    }
    m_analog.clear();
    // Doid 0 marks a free slot. A default record has -1, which AddAnalogPort would take for a port
    // already read.
    for (DeviceRecord &slot : m_analogTable)
        slot.Doid = 0;
    m_handsets.clear();
    // The labels keep their old tags, so this flag tells whether a tag belongs to the current
    // build. Without it the first entry for a port would bring back a device of the previous build
    // through m_unplaced.
    m_labelRead.fill(false);
    m_unplaced.clear();
    m_registry.ClearRegistries();
    m_selectedIsdn = m_isdnRoot.key;
}

void DeviceViews::AddDeviceToViews(const DeviceRecord &r)
{
    switch (KindOf(r)) {
    case DeviceKind::None:
        break;
    case DeviceKind::AnalogPort:
        AddAnalogPort(r);
        break;
    case DeviceKind::DataPort:
        SetPortLabel(r);
        break;
    case DeviceKind::Isdn:
        if (!AddIsdnDeviceNode(r))
            m_unplaced << r;
        // Registered whether or not a node was added, since the id is taken on the unit either
        // way. The other handlers do their own registering.
        m_registry.RegisterDevice(r);
        break;
    case DeviceKind::HandsetMsn:
        AddHandsetMsn(r);
        break;
    }
}

QString DeviceViews::IsdnNodeText(const DeviceRecord &r)
{
    return QStringLiteral("Terminal Id: ") + Hex2(r.Doid) + QStringLiteral(".  MSN: ") + r.DirNo;
}

int DeviceViews::IsdnIcon(int service)
{
    switch (service) {
    case 0:
        return 4;
    case 1:
        return 5;
    case 2:
        return 16;
    case 3:
    case 4:
        return 7;
    case 6:
        return 21;
    case 8:
    case 9:
        return 24;
    default:
        return 0;
    }
}

QString DeviceViews::AnalogNodeText(const DeviceRecord &r)
{
    return QStringLiteral("Tel ") + QString::number(r.TaPort + 1) + QStringLiteral(" Id: ") + Hex2(r.Doid) +
           QStringLiteral(". MSN: ") + r.DirNo;
}

int DeviceViews::AnalogIcon(int service)
{
    // Only the services an analog telephone port carries have a picture.
    return service <= 2 || service == 6 ? IsdnIcon(service) : 0;
}

// AddHandsetMsn searches this text for the name to find a handset's group, so the name must stay
// in it unchanged.
QString DeviceViews::HandsetGroupText(const DeviceRecord &r)
{
    QString text = (r.HsInstance == 254 ? QStringLiteral("Missing ") : QStringLiteral("HANDSET ")) + r.Name;
    if (r.Distress)
        text += QStringLiteral(" DISTRESS");
    return text;
}

QString DeviceViews::HandsetMsnText(const DeviceRecord &r)
{
    return ServiceName(r.Service) + QStringLiteral(" ID:") + Hex2(r.Doid) + QStringLiteral(" MSN:") + r.DirNo;
}

QString DeviceViews::UnplacedNodeText(const DeviceRecord &r)
{
    QString service = ServiceName(r.Service);
    if (service.isEmpty())
        service = QStringLiteral("service %1").arg(r.Service);
    QString place;
    // The analog port goes before the interface, which is named only when TaPort is 255. TaPort 1
    // reads "Tel 2", TaPort 9 "analog port 9".
    if (r.TaPort >= 0 && r.TaPort <= 3)
        place = QStringLiteral("Tel ") + QString::number(r.TaPort + 1);
    else if (r.TaPort != 255)
        place = QStringLiteral("analog port %1").arg(r.TaPort);
    else if (!InterfaceName(r.Interface).isEmpty())
        place = InterfaceName(r.Interface);
    else
        place = QStringLiteral("interface %1").arg(r.Interface);
    return IsdnNodeText(r) + QStringLiteral("  (") + service + QStringLiteral(", ") + place +
           QLatin1Char(')');
}

QString DeviceViews::PortLabelCaption(const DeviceRecord &r)
{
    // No leading zero, unlike Hex2: id 11 shows as "Bh".
    return QStringLiteral("  Id= ") + QString::number(quint32(r.Doid), 16).toUpper() +
           QStringLiteral("h  MSN= ") + r.DirNo;
}

bool DeviceViews::AddIsdnDeviceNode(const DeviceRecord &r)
{
    const QString category = CategoryKey(r.Service);
    auto parent =
        std::find_if(m_isdnRoot.children.begin(), m_isdnRoot.children.end(),
                     [&category](const ViewNode &n) { return !category.isEmpty() && n.key == category; });
    if (parent == m_isdnRoot.children.end())
        return false; // not a category this model shows
    // The tag is made from the whole record, so two devices that share an id but differ in MSN
    // both get a node.
    const QString tag = RecordToTag(r);
    for (const ViewNode &c : m_isdnRoot.children) {
        if (hasKey(c.children, tag))
            return false; // the same device twice: keys are unique in the tree
    }
    parent->children << ViewNode{tag, IsdnNodeText(r), IsdnIcon(r.Service), tag, {}};
    m_selectedIsdn = tag;
    return true;
}

void DeviceViews::AddAnalogPort(const DeviceRecord &r)
{
    if (r.TaPort < 0 || r.TaPort > 3) {
        m_registry.RegisterDevice(r);
        m_unplaced << r;
        return;
    }
    DeviceRecord &slot = m_analogTable[size_t(r.TaPort)];
    if (slot.Doid != 0) {
        m_front.message(QStringLiteral(
            "Config Error - Dupliacte ta port: possibly incorrect version of this program used"));
        // Kept in sight: it is the entry to remove.
        m_registry.RegisterDevice(r);
        m_unplaced << r;
        return;
    }
    slot = r;
    // The ports are shown only once all four have been read.
    if (std::any_of(m_analogTable.begin(), m_analogTable.end(),
                    [](const DeviceRecord &s) { return s.Doid == 0; }))
        return;
    // Reached once in a build, by the record that fills the last slot; a later one finds its slot
    // taken and returns above. The nodes follow the port number, not the order of the listing.
    for (const DeviceRecord &port : m_analogTable) {
        m_registry.RegisterDevice(port);
        const QString tag = RecordToTag(port);
        if (!hasKey(m_analog, tag))
            m_analog << ViewNode{tag, AnalogNodeText(port), AnalogIcon(port.Service), tag, {}};
    }
}

void DeviceViews::SetPortLabel(const DeviceRecord &r)
{
    const int place = r.Interface == 3 ? 0 : r.Interface == 4 ? 1 : 2;
    // A second entry for one port takes the label; the first stays in sight.
    if (m_labelRead[size_t(place)]) {
        // Must run before the label is overwritten, as the old tag is what the earlier record is
        // restored from. That record was registered when it was read, so it is not registered
        // again.
        if (const std::optional<DeviceRecord> earlier = ParseTag(m_labels[size_t(place)].tag))
            m_unplaced << *earlier;
    }
    m_labelRead[size_t(place)] = true;
    m_labels[size_t(place)] = {PortLabelCaption(r), RecordToTag(r)};
    m_registry.RegisterDevice(r);
}

void DeviceViews::AddHandsetMsn(const DeviceRecord &r)
{
    const QString groupText = HandsetGroupText(r);
    m_registry.RegisterDevice(r);
    // The name alone does not settle the match: "Ann" is also found in "HANDSET Anna", and an
    // empty name in any text. The instance of the group's first MSN decides. A group without
    // children is passed over because first() needs one.
    auto group = std::find_if(m_handsets.begin(), m_handsets.end(), [&r](const ViewNode &g) {
        if (!g.text.contains(r.Name) || g.children.isEmpty())
            return false;
        const std::optional<DeviceRecord> first = ParseTag(g.children.first().tag);
        return first && first->HsInstance == r.HsInstance;
    });
    if (group == m_handsets.end()) {
        // Two handsets may carry the same name: the second group's key names
        // its instance, so each keeps its own MSNs.
        QString key = groupText;
        if (hasKey(m_handsets, key))
            key += QStringLiteral(" #") + QString::number(r.HsInstance);
        // Text and icon are fixed by the first MSN read; a second one with Distress set does not
        // change them.
        m_handsets << ViewNode{
            key, groupText, r.HsInstance == 254 ? MissingHandsetIcon : HandsetIcon, {}, {}};
        // Appending can move the list's storage, so the iterator is taken afresh.
        group = std::prev(m_handsets.end());
    }
    const QString tag = RecordToTag(r);
    // The suffix goes on the key whatever Distress says; the tag stays plain for ParseTag in the
    // group search above.
    group->children << ViewNode{tag + QStringLiteral(",DISTRESS"), HandsetMsnText(r), 0, tag, {}};
}

} // namespace orvel
