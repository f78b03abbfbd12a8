#include "safetexts.h"

namespace SafeTexts {
namespace {

struct SafeText
{
    const char *text;
    bool partial;
};

// In the order they are looked up.
const SafeText Table[] = {
    {"Microsoft Update Catalog", false},                   // the system maker's update site
    {"Windows Update", false},                             // its short title
    {"https://www.google.com", true},                      // a web search site's address
    {"Google", true},                                      // and its name
    {"Bank of America - Log In to Online Banking", false}, // an online bank's welcome page
    {"Adobe Creative Cloud", false},                       // a multimedia studio's page
    {"Netflix", false},                                    // an entertainment site's page
    {"Gmail", false},                                      // a web-mail site's welcome page
    {"dropbox.com", false},                                // a web storage service
    {"skype.com", false},                                  // an internet telephony service
    {"bit.ly", true},                                      // a web address service
};

} // namespace

bool anyFound(const DetectedList &detected)
{
    for (const SafeText &safe : Table) {
        const QString text = QString::fromUtf8(safe.text);
        for (const DetectedEntry &entry : detected.entries()) {
            if (safe.partial ? entry.text.startsWith(text, Qt::CaseInsensitive)
                             : entry.text.compare(text, Qt::CaseInsensitive) == 0)
                return true;
        }
    }
    return false;
}

} // namespace SafeTexts
