// What the option wizard's list items carry: descriptors of the libraries
// and profile rows as pointers, frame rates as exact rationals.
#pragma once

#include <QMetaType>
#include <QVariant>

extern "C" {
#include <libavutil/rational.h>
}

Q_DECLARE_METATYPE(AVRational)

inline QVariant PointerItemData(const void* pointer) { return QVariant::fromValue(reinterpret_cast<quintptr>(pointer)); }

template <class T>
const T* ItemPointer(const QVariant& data)
{
    return reinterpret_cast<const T*>(data.value<quintptr>());
}
