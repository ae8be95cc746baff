/*
 * Lists the COM ports in the registry's SERIALCOMM device map. Each is paired with the name
 * SetupAPI reports for a present device of the Ports class. Names are keyed by the upper-cased
 * port name, so both sources match whatever their case. A port with no SetupAPI name gets an empty
 * description, which AvailableSerialPorts fills in.
 */
#include "SerialDevice.h"

#include <QMap>

#include <qt_windows.h>

#include <devguid.h>
#include <setupapi.h>

// The port list on Windows: the COM ports the system has now (its SERIALCOMM
// map), named as the Device Manager names them.

namespace {

QString RegistryText(HKEY key, const wchar_t *name)
{
    wchar_t text[256] = {};
    // The size leaves out one wchar_t, so the zeroed buffer keeps a terminator even when the
    // stored value has none. A longer value fails and gives an empty text.
    DWORD size = sizeof text - sizeof(wchar_t);
    DWORD type = 0;
    if (RegQueryValueExW(key, name, nullptr, &type, reinterpret_cast<BYTE *>(text), &size) != ERROR_SUCCESS
        || type != REG_SZ)
        return QString();
    return QString::fromWCharArray(text).trimmed();
}

QStringList PresentPorts()
{
    QStringList ports;
    HKEY map = nullptr;
    if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, L"HARDWARE\\DEVICEMAP\\SERIALCOMM", 0, KEY_QUERY_VALUE, &map)
        != ERROR_SUCCESS)
        return ports;
    // Ends only at ERROR_NO_MORE_ITEMS. Entries that fail or are not strings are skipped.
    for (DWORD index = 0;; ++index) {
        wchar_t name[256] = {};
        // The call overwrites both lengths, so they are reset on each pass; nameLength counts
        // characters, dataSize bytes.
        DWORD nameLength = 255;
        wchar_t data[256] = {};
        DWORD dataSize = sizeof data - sizeof(wchar_t);
        DWORD type = 0;
        const LONG result =
            RegEnumValueW(map, index, name, &nameLength, nullptr, &type, reinterpret_cast<BYTE *>(data), &dataSize);
        if (result == ERROR_NO_MORE_ITEMS)
            break;
        if (result != ERROR_SUCCESS || type != REG_SZ)
            continue;
        const QString port = QString::fromWCharArray(data).trimmed();
        // Duplicates are dropped regardless of case; the first spelling is kept.
        if (!port.isEmpty() && !ports.contains(port, Qt::CaseInsensitive))
            ports.append(port);
    }
    RegCloseKey(map);
    return ports;
}

// Port name → the device's friendly name without its "(COMn)" tail.
QMap<QString, QString> FriendlyNames()
{
    QMap<QString, QString> names;
    HDEVINFO devices = SetupDiGetClassDevsW(&GUID_DEVCLASS_PORTS, nullptr, nullptr, DIGCF_PRESENT);
    if (devices == INVALID_HANDLE_VALUE)
        return names;
    SP_DEVINFO_DATA device = {};
    device.cbSize = sizeof device;
    // Enumeration stops when the index passes the last device.
    for (DWORD index = 0; SetupDiEnumDeviceInfo(devices, index, &device); ++index) {
        HKEY key = SetupDiOpenDevRegKey(devices, &device, DICS_FLAG_GLOBAL, 0, DIREG_DEV, KEY_QUERY_VALUE);
        if (key == INVALID_HANDLE_VALUE)
            continue;
        const QString port = RegistryText(key, L"PortName");
        RegCloseKey(key);
        if (port.isEmpty())
            continue;
        wchar_t text[256] = {};
        // Falls back to the device description. A device with neither keeps no name, so its port
        // shows an empty description.
        if (!SetupDiGetDeviceRegistryPropertyW(devices, &device, SPDRP_FRIENDLYNAME, nullptr,
                                               reinterpret_cast<BYTE *>(text), sizeof text - sizeof(wchar_t), nullptr)
            && !SetupDiGetDeviceRegistryPropertyW(devices, &device, SPDRP_DEVICEDESC, nullptr,
                                                  reinterpret_cast<BYTE *>(text), sizeof text - sizeof(wchar_t),
                                                  nullptr))
            continue;
        QString name = QString::fromWCharArray(text).trimmed();
        // For example, "USB Serial Port (COM3)" with PortName COM3 becomes "USB Serial Port".
        const QString tail = QStringLiteral("(%1)").arg(port);
        if (name.endsWith(tail, Qt::CaseInsensitive))
            name = name.chopped(tail.size()).trimmed();
        names.insert(port.toUpper(), name);
    }
    SetupDiDestroyDeviceInfoList(devices);
    return names;
}

} // namespace

QList<QPair<QString, QString>> SystemSerialPorts()
{
    const QMap<QString, QString> names = FriendlyNames();
    QList<QPair<QString, QString>> ports;
    for (const QString &port : PresentPorts())
        ports.append({port, names.value(port.toUpper())});
    return ports;
}

// A virtual line (a pseudo-terminal under Wine, a driver's virtual port) is
// in the SERIALCOMM map like any other.
QList<QPair<QString, QString>> VirtualSerialPorts()
{
    return {};
}
