#pragma once
// A window's control found by its object name, as the tests reach them. A
// control that is not there, or not of the type asked for, ends the test at
// once with its name, instead of a null pointer failing somewhere later.

#include <QObject>
#include <QString>
#include <QtGlobal>

template <class W> W *Child(const QObject &parent, const QString &name)
{
    W *found = parent.findChild<W *>(name);
    if (!found)
        qFatal("%s has no %s named \"%s\"", qPrintable(parent.objectName()), W::staticMetaObject.className(),
               qPrintable(name));
    return found;
}
