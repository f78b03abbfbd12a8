// The query-hit readers on any message: every reader stays in bounds, the records read hold
// no NUL, and what is read of the trailer never comes from the servent identifier.

#include "cmsg.h"
#include "fuzzinput.h"

namespace {

// The trailer values of one reading, kept so that two readings can be compared; a field added here
// joins the defaulted comparison by itself.
struct Host
{
    QString version;
    qint32 uptime;
    bool web, push, measured;
    qint16 rank, status;
    bool operator==(const Host &) const = default;
};

// Starts from a fresh cMSG each time, so two results differ only if the bytes do. The speed,
// identifier and IP passed on are left out of Host, as the caller changes the identifier on
// purpose.
Host readHost(const QByteArray &message)
{
    cMSG msg;
    msg.setMessage(message);
    const std::unique_ptr<cSearchHitServer> server =
        msg.QueryHit_ServerStuff(msg.QueryHit_Speed(), msg.QueryHit_ClientID(), msg.QueryHit_IP());
    FuzzInput::require(server != nullptr, "every hit gives its answering host");
    // Host is filled by position: two bools swapped here would still compile.
    return {server->shsVersion,   server->shsUptime, server->shsWebServer,   server->shsPushFlag,
            server->shsRealSpeed, server->shsRank,   server->shsServerStatus};
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray message = FuzzInput::whole(data, size);
    cMSG msg;
    msg.setMessage(message);
    // Results are dropped; these calls only run the readers.
    msg.GUID();
    msg.Function_ID();
    msg.TTL();
    msg.Hops();
    msg.Data_Length();
    msg.QueryHit_Port();
    msg.QueryHit_Guts();
    if (msg.QueryHit_TrailerFound()) {
        msg.QueryHit_Client();
        msg.QueryHit_QHD1();
        msg.QueryHit_QHD2();
        msg.QueryHit_Uptime();
    }
    for (const cMSG::HitRecord &record : msg.hitRecords())
        FuzzInput::require(!record.name.contains('\0') && !record.extensions.contains('\0'),
                           "a record's name and extension data end at their NULs");
    msg.CheckRoutedTTLAndHops();
    msg.AdjustRoutedTTLandHops();

    const Host host = readHost(message);
    // A shorter message would start the loop at a negative index.
    if (message.size() >= cMSG::GUIDLength) {
        QByteArray otherServent = message;
        // Inverting changes every identifier byte (0x41 becomes 0xBE) and keeps the length.
        for (qsizetype i = otherServent.size() - cMSG::GUIDLength; i < otherServent.size(); ++i)
            otherServent[i] = char(~otherServent.at(i));
        FuzzInput::require(readHost(otherServent) == host,
                           "the trailer is read before the servent identifier only");
    }
    return 0;
}
