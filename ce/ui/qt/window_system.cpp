#include "window_system.h"

#include <QCoreApplication>
#include <QDir>
#include <QJsonArray>
#include <QJsonObject>
#include <QPluginLoader>
#include <QStringList>

#include <xcb/xcb.h>

#include <cstdlib>

namespace {

constexpr const char* kDefaultPlatform = "xcb";
// What Qt takes in a Wayland session when nothing is asked for.
constexpr const char* kWaylandSessionPlatforms = "wayland;xcb";

QString Env(const char* name) { return QString::fromLocal8Bit(std::getenv(name)); }

// The names the platform plugins answer to, read from their metadata without loading them.
QStringList InstalledPlatforms() {
    QStringList folders;
    if (const QString own = Env("QT_QPA_PLATFORM_PLUGIN_PATH"); !own.isEmpty()) folders << own;
    for (const QString& path : QCoreApplication::libraryPaths()) folders << path + QStringLiteral("/platforms");
    QStringList names;
    for (const QString& folder : folders) {
        const QDir dir(folder);
        for (const QString& file : dir.entryList(QDir::Files)) {
            const QJsonObject meta =
                QPluginLoader(dir.filePath(file)).metaData().value(QStringLiteral("MetaData")).toObject();
            for (const QJsonValue& key : meta.value(QStringLiteral("Keys")).toArray()) {
                if (!names.contains(key.toString(), Qt::CaseInsensitive)) names << key.toString().toLower();
            }
        }
    }
    names.sort();
    return names;
}

// The connection of the check, kept until Qt has its own: an X server whose last client goes
// resets itself, and Qt's connection would wait for that (about 25 ms under Xvfb).
xcb_connection_t* probe = nullptr;

bool XDisplayReachable() {
    WindowSystemProbeDone();
    probe = xcb_connect(nullptr, nullptr);
    const bool reachable = probe && xcb_connection_has_error(probe) == 0;
    if (!reachable) WindowSystemProbeDone();
    return reachable;
}

}  // namespace

void WindowSystemProbeDone() {
    if (probe) xcb_disconnect(probe);
    probe = nullptr;
}

bool WindowSystemAvailable(std::string& reason) {
    QString asked = Env("QT_QPA_PLATFORM");
    if (asked.isEmpty()) {
        asked = QString::fromLatin1(Env("XDG_SESSION_TYPE") == QLatin1String("wayland") ? kWaylandSessionPlatforms
                                                                                        : kDefaultPlatform);
    }
    const QStringList installed = InstalledPlatforms();
    QStringList usable;
    for (const QString& entry : asked.split(u';', Qt::SkipEmptyParts)) {
        const QString name = entry.section(u':', 0, 0).trimmed().toLower();
        if (installed.contains(name)) usable << name;
    }
    if (usable.isEmpty()) {
        reason = "no window system \"" + asked.toStdString() +
            "\" (there are: " + installed.join(QStringLiteral(", ")).toStdString() + ")";
        return false;
    }
    if (usable.size() == 1 && usable.front() == QLatin1String(kDefaultPlatform) && !XDisplayReachable()) {
        const QString display = Env("DISPLAY");
        reason = display.isEmpty() ? std::string("cannot connect to an X display: DISPLAY is not set")
                                   : "cannot connect to the display " + display.toStdString();
        return false;
    }
    return true;
}
