#pragma once

#include <QString>

// The client's numbered texts: list titles, connection types, the
// normal look's captions.
// An unknown number gives an empty text.
QString LoadResString(int id);
