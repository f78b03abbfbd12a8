#pragma once

// One search slot with its screen state, a recording list and recording downloads, from the
// default settings.

#include "clvmanager.h"
#include "cmsg.h"
#include "csearch.h"
#include "cspamtester.h"
#include "globals.h"
#include "hitbuilder.h"
#include "recordinglist.h"
#include "searchscreen.h"

struct SearchFixture
{
    SearchFixture()
    {
        resetGlobals();
        cSpamTester::reset();
        search.setListControl(&list);
        search.setDownloads(&downloads);
        search.SetNewSearch(QStringLiteral("song"), QString(), 0, 0);
        search.SearchGUID = WireMessages::newGuid();
    }

    void hit(const HitHost &host, const QList<HitFile> &files)
    {
        cMSG message;
        message.setMessage(queryHit(search.SearchGUID, host, files));
        search.SearchHit(message);
    }

    // The primary host's address of each shown row.
    QStringList rowNames() const
    {
        // File names in the list's order: SortVal turns a row into a result index.
        QStringList names;
        for (int row = 0; row < search.UniqueHitCount(); ++row)
            names.append(search.result(search.SortVal(row)).srFilename);
        return names;
    }

    // screen and layout must come before search, whose initialiser takes them.
    SearchScreen screen;
    cLVManager layout;
    cSearch search{screen, layout};
    RecordingList list;
    RecordingDownloads downloads;
};

inline HitHost hostNumber(int n)
{
    HitHost host;
    host.address = QStringLiteral("20.0.%1.%2").arg(n / 250).arg(n % 250 + 1);
    host.servent = QByteArray::number(n).rightJustified(16, 'S');
    return host;
}
