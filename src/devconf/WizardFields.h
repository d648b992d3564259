#pragma once
// What the Device Manager hands its two wizards and reads back from them: the
// wizards' public properties. The Device Manager keeps one set of each, so
// that what it does not set keeps its value from the previous use.

#include <QString>

namespace orvel {

// The device wizard (new ISDN device, edited ISDN device or analog port, a
// handset's two MSNs).
struct IsdnWizardFields
{
    int selInterface = 0;     // always ISDN as the Device Manager sets it
    qint32 selDoid = 0;       // terminal id
    int selService = 0;       // service code
    QString selDirNo;         // MSN
    bool selOK = false;       // the result is to be written
    int selKnownService = 15; // the service to start with; 15: none
    bool selEcho = true;
    bool selSTU = false;
    bool selProff = false;
    bool selAccessCodes = true;
    bool selChargeTone = false;
    qint32 selTaPort = 255;     // 255: not an analog port
    qint32 selHsInstance = 255; // 255: not a handset MSN
    bool selHsConfig = false;   // open on the handset page
    QString selHsTag1;          // device tags of the handset's MSNs; on OK the edited ones
    QString selHsTag2;
    bool selHs1Changed = false;
    bool selHs2Changed = false;
    bool selEdit = false; // editing an ISDN device: the intro page is skipped

    // What the Device Manager sets before the wizard adds a new ISDN device;
    // the other properties keep their values from the previous use.
    void prepareNewDevice()
    {
        selEdit = false;
        selInterface = 0;
        selSTU = false;
        selProff = false;
        selTaPort = 255;
        selHsInstance = 255;
        selHsConfig = false;
        selAccessCodes = true;
    }
};

// Which of the Device Manager's exits ends the device wizard.
enum class IsdnWizardExit
{
    IsdnExit, // every ending but the handset page's OK
    HsExit    // the handset page's OK
};

// The data port wizard.
struct PortWizardFields
{
    qint32 selOrigDoid = 0;   // the port's id before editing
    qint32 selNewDoid = 0;    // after editing
    int selIntManager = 2;    // the port's interface: 2 USB, 3 RS232(A), 4 RS232(B)
    QString selOrigDN;        // the MSN; the wizard writes the edited one back
    int selAffectedIndex = 0; // the port label: 0 RS232(A), 1 RS232(B), 2 USB
    bool selOK = false;
};

} // namespace orvel
