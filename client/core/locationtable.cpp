/*
 * Turns a host name into a location ID, and an ID into the text to show. GetLocationID lowers the
 * name and decides by its last label: "com" and "net" go to providerId, each with its own table
 * and the label before, "edu" has a fixed ID, and other endings are looked up in countryCodes and
 * then among a few generic endings. LocationName takes an ID back to its text in locationNames.
 * The tables hold the IDs as plain numbers, so they depend on the order of that array.
 */
#include "modmain.h"

#include <QHash>
#include <QStringList>

#include <array>

// Host locations: a host name's last labels name a country, a network provider or a
// generic kind of host. An ID is 7100 plus the index of its text in locationNames.

namespace {

// LocationName subtracts this to get an index. The tables below spell out full IDs, so a change
// here alone would pair them with the wrong texts.
constexpr qint32 FirstLocationId = 7100;
// What a "com" host gets when its second-level name is in no row: 7174 - 7100 = 74, the index of
// "Commercial".
constexpr qint32 CommercialId = 7174;
// The same fallback for "net" hosts, index 75.
constexpr qint32 NetworkProviderId = 7175;
constexpr qint32 UniversityId = 7176;
// For a host with a single label or an ending that no table holds. It has a text of its own,
// "Unknown" at index 95, while the -1 for an empty host name has none.
constexpr qint32 UnknownId = 7195;

// The position of a text is its ID, so a text put in or taken out before the end shifts the ones
// after it away from the numbers in the tables. A new one goes last, with the array size raised by
// one: after "Uruguay" (index 281, ID 7381) the next ID is 7382. With fewer texts than the size
// says, the code still compiles and the slots left over are null pointers.
constexpr std::array<const char *, 282> locationNames = {
    "Argentina", "Australia", "Austria", "Belgium",
    "Brazil", "Canada", "Chile", "China",
    "Croatia", "Cuba", "Czech Republic", "Denmark",
    "Finland", "France", "Germany", "Greece",
    "Guatemala", "Hong Kong", "Iceland", "India",
    "Ireland", "Israel", "Italy", "Japan",
    "Luxembourg", "Mexico", "Netherlands", "New Zealand",
    "North Korea", "Norway", "Poland", "Portugal",
    "Romania", "Russia", "Saudi Arabia", "Singapore",
    "South Korea", "South Africa", "Spain", "Sweden",
    "Switzerland", "Taiwan", "Turkey", "United Kingdom",
    "USA", "America Online", "CompuServe", "EarthLink",
    "Prodigy", "AT&T", "Microsoft Network", "Juno",
    "NetZero", "Road Runner", "Adelphia", "UUNET",
    "Pacific Bell", "SBC", "BellSouth", "Verizon",
    "Qwest", "Cox", "Charter", "Cable & Wireless",
    "Genuity", "PSINet", "Level 3", "Shaw",
    "Telus", "Chello", "Tiscali", "Optimum Online",
    "Comcast", "MediaOne", "Commercial", "Network Provider",
    "US University", "International Group", "Organization", "US Military",
    "US Government", "Yahoo!", "Hungary", "Iran",
    "Dominican Republic", "Malaysia", "Slovakia", "Estonia",
    "Indonesia", "Slovenia", "United Arab Emirates", "Colombia",
    "Bulgaria", "Excite", "Sprint", "Unknown",
    "Christmas Island", "Lebanon", "Oman", "Niue",
    "Thailand", "Ascension Island", "Netherland Antilles", "Andorra",
    "Afghanistan", "Antigua and Barbuda", "Anguilla", "Albania",
    "Angola", "Antarctica", "American Samoa", "Aruba",
    "Azerbaijan", "Armenia", "Bosnia and Herzegovina", "Barbados",
    "Bangladesh", "Burkina Faso", "Bahrain", "Burundi",
    "Benin", "Bermuda", "Brunei Darussalam", "Bolivia",
    "Bahamas", "Bhutan", "Bouvet Islands", "Botswana",
    "Belarus", "Belize", "Cocos (Keeling) Islands", "Congo, Republic of the",
    "Congo, Democratic Republic of", "Central African Republic", "Cote d'Ivoire", "Cook Islands",
    "Cameroon", "Costa Rica", "Cape Verde", "Cyprus",
    "Djibouti", "Dominica", "Algeria", "Ecuador",
    "Egypt", "Western Sahara", "Eritrea", "Ethiopia",
    "Fiji", "Falkland Islands", "Micronesia", "Faroe Islands",
    "Gabon", "Grenada", "Georgia", "French Guiana",
    "Guernsey", "Ghana", "Gibraltar", "Greenland",
    "Gambia", "Guinea", "Guadelope", "Equatorial Guinea",
    "South Georgia and the South Sandwich Islands", "Guam", "Guinea-Bissau", "Guyana",
    "Heard and McDonald Islands", "Honduras", "Haiti", "Isle of Man",
    "British Indian Ocean Territory", "Iraq", "Jersey", "Jamaica",
    "Jordan", "Kenya", "Kyrgystan", "Cambodia",
    "Kiribati", "Comoros", "Saint Kitts and Nevis", "Kuwait",
    "Cayman Islands", "Kazakhstan", "Laos", "Saint Lucia",
    "Liechtenstein", "Sri Lanka", "Liberia", "Lesotho",
    "Lithuania", "Latvia", "Libya", "Morocco",
    "Monaco", "Moldova", "Madagascar", "Marshall Islands",
    "Macedonia", "Mali", "Myanmar", "Mongolia",
    "Macau", "Northern Mariana Islands", "Martinique", "Mauritania",
    "Montserrat", "Malta", "Mauritius", "Maldives",
    "Malawi", "Mozambique", "Namibia", "New Caledonia",
    "Niger", "Norfolk Island", "Nigeria", "Nicaragua",
    "Nepal", "Nauru", "Panama", "Peru",
    "French Polynesia", "Papua New Guinea", "Philippines", "Pakistan",
    "St. Pierre and Miquelon", "Pitcairn", "Puerto Rico", "Palestine",
    "Palau", "Paraguay", "Qatar", "Reunion",
    "Rwanda", "Solomon Islands", "Seychelles", "Sudan",
    "St. Helena", "Sierra Leone", "San Morino", "Senegal",
    "Somalia", "Surinam", "Sao Tome and Principe", "USSR (Former)",
    "El Salvador", "Syria", "Swaziland", "Turks and Caicos",
    "Chad", "French Southern Territories", "Togo", "Tajikistan",
    "Tokelau", "Turkmenistan", "Tunisia", "Tonga",
    "East Timor", "Trinidad and Tobago", "Tuvalu", "Tanzania",
    "Ukraine", "Uganda", "Uzbekistan", "Holy See (Vatican)",
    "Saint Vincent and the Grenadines", "Venezuela", "Virgin Islands (British)", "Virgin Islands (US)",
    "Vietnam", "Vanuata", "Wallis and Fatana Islands", "Samoa",
    "Yemen", "Mayotte", "Yugoslavia", "Zambia",
    "Zimbabwe", "Uruguay",
};

// One provider with the names it goes by under one ending. Slots without a name hold nullptr,
// which providerId skips.
struct ProviderRow
{
    std::array<const char *, 3> names; // one to three second-level names
    // A provider listed under both endings has the same ID in both tables, as "earthlink" has
    // 7147, so its hosts show the same text.
    qint32 id;
};

// Under "com"; the first row that holds the second-level name gives the ID.
const ProviderRow comProviders[] = {
    {{"aol", nullptr, nullptr}, 7145},
    {{"compuserve", "cs", nullptr}, 7146},
    {{"earthlink", "mindspring", nullptr}, 7147},
    {{"prodigy", nullptr, nullptr}, 7148},
    {{"att", "attglobal", nullptr}, 7149},
    {{"msn", nullptr, nullptr}, 7150},
    {{"juno", nullptr, nullptr}, 7151},
    {{"netzero", nullptr, nullptr}, 7152},
    {{"rr", nullptr, nullptr}, 7153},
    {{"adelphia", nullptr, nullptr}, 7154},
    {{"verizon", nullptr, nullptr}, 7159},
    {{"comcast", nullptr, nullptr}, 7172},
    {{"yahoo", nullptr, nullptr}, 7181},
    {{"excite", nullptr, nullptr}, 7193},
    {{"sprint", nullptr, nullptr}, 7194},
};

// Under "net"; the first row that holds the second-level name gives the ID.
const ProviderRow netProviders[] = {
    {{"earthlink", "mindspring", nullptr}, 7147},
    {{"att", "attbi", nullptr}, 7149},
    {{"uu", "uunet", nullptr}, 7155},
    {{"pacbell", nullptr, nullptr}, 7156},
    {{"swbell", "sbcglobal", nullptr}, 7157},
    {{"bellsouth", nullptr, nullptr}, 7158},
    {{"verizon", "bellatlantic", nullptr}, 7159},
    {{"qwest", "uswest", nullptr}, 7160},
    {{"cox", nullptr, nullptr}, 7161},
    {{"charter", nullptr, nullptr}, 7162},
    {{"cw", nullptr, nullptr}, 7163},
    {{"genuity", "bbnplanet", nullptr}, 7164},
    {{"psi", nullptr, nullptr}, 7165},
    {{"level3", nullptr, nullptr}, 7166},
    {{"shaw", nullptr, nullptr}, 7167},
    {{"telus", nullptr, nullptr}, 7168},
    {{"chello", nullptr, nullptr}, 7169},
    {{"tiscali", nullptr, nullptr}, 7170},
    {{"optonline", nullptr, nullptr}, 7171},
    {{"comcast", nullptr, nullptr}, 7172},
    {{"mediaone", nullptr, nullptr}, 7173},
    {{"sprint", "sprintlink", nullptr}, 7194},
    {{"pacific", nullptr, nullptr}, 7135},
};

// Scans the rows in order and compares whole labels, letter case included, so the name must
// already be in lower case. The result depends on the table passed in: "shaw" gives 7167 from
// netProviders, but under "com", where no row holds it, the caller's noMatch, 7174.
qint32 providerId(const ProviderRow *begin, const ProviderRow *end, const QString &name,
                  qint32 noMatch)
{
    for (const ProviderRow *row = begin; row != end; ++row) {
        for (const char *rowName : row->names) {
            // The null test must come first: a QLatin1String made from a null pointer is empty and
            // would equal an empty name. The host ".com" has such an empty second label, and would
            // then match the unused slot of the first row instead of falling through to noMatch.
            if (rowName && name == QLatin1String(rowName))
                return row->id;
        }
    }
    return noMatch;
}

// Gives a reference to one shared hash, so iterators from separate calls belong to the same
// container and can be compared, as GetLocationID does.
const QHash<QString, qint32> &countryCodes()
{
    // Built once, on the first call. Several codes may share an ID: "uk" and "gb" both give 7143,
    // "us" and "um" 7144, "cd" and "zr" 7232.
    static const QHash<QString, qint32> codes = {
        {"ar", 7100}, {"au", 7101}, {"at", 7102}, {"be", 7103}, {"br", 7104}, {"ca", 7105},
        {"cl", 7106}, {"cn", 7107}, {"hr", 7108}, {"cu", 7109}, {"cz", 7110}, {"dk", 7111},
        {"fi", 7112}, {"fr", 7113}, {"de", 7114}, {"gr", 7115}, {"gt", 7116}, {"hk", 7117},
        {"is", 7118}, {"in", 7119}, {"ie", 7120}, {"il", 7121}, {"it", 7122}, {"jp", 7123},
        {"lu", 7124}, {"mx", 7125}, {"nl", 7126}, {"nz", 7127}, {"kp", 7128}, {"no", 7129},
        {"pl", 7130}, {"pt", 7131}, {"ro", 7132}, {"ru", 7133}, {"sa", 7134}, {"sg", 7135},
        {"kr", 7136}, {"za", 7137}, {"es", 7138}, {"se", 7139}, {"ch", 7140}, {"tw", 7141},
        {"tr", 7142}, {"uk", 7143}, {"gb", 7143}, {"us", 7144}, {"um", 7144}, {"hu", 7182},
        {"ir", 7183}, {"do", 7184}, {"my", 7185}, {"sk", 7186}, {"ee", 7187}, {"id", 7188},
        {"si", 7189}, {"ae", 7190}, {"co", 7191}, {"bg", 7192}, {"cx", 7196}, {"lb", 7197},
        {"om", 7198}, {"nu", 7199}, {"th", 7200}, {"ac", 7201}, {"an", 7202}, {"ad", 7203},
        {"af", 7204}, {"ag", 7205}, {"ai", 7206}, {"al", 7207}, {"ao", 7208}, {"aq", 7209},
        {"as", 7210}, {"aw", 7211}, {"az", 7212}, {"am", 7213}, {"ba", 7214}, {"bb", 7215},
        {"bd", 7216}, {"bf", 7217}, {"bh", 7218}, {"bi", 7219}, {"bj", 7220}, {"bm", 7221},
        {"bn", 7222}, {"bo", 7223}, {"bs", 7224}, {"bt", 7225}, {"bv", 7226}, {"bw", 7227},
        {"by", 7228}, {"bz", 7229}, {"cc", 7230}, {"cg", 7231}, {"cd", 7232}, {"zr", 7232},
        {"cf", 7233}, {"ci", 7234}, {"ck", 7235}, {"cm", 7236}, {"cr", 7237}, {"cv", 7238},
        {"cy", 7239}, {"dj", 7240}, {"dm", 7241}, {"dz", 7242}, {"ec", 7243}, {"eg", 7244},
        {"eh", 7245}, {"er", 7246}, {"et", 7247}, {"fj", 7248}, {"fk", 7249}, {"fm", 7250},
        {"fo", 7251}, {"gd", 7253}, {"ge", 7254}, {"gf", 7255}, {"gg", 7256}, {"gh", 7257},
        {"gi", 7258}, {"gl", 7259}, {"gm", 7260}, {"gn", 7261}, {"gp", 7262}, {"gq", 7263},
        {"gs", 7264}, {"gu", 7265}, {"gw", 7266}, {"gy", 7267}, {"hm", 7268}, {"hn", 7269},
        {"ht", 7270}, {"im", 7271}, {"io", 7272}, {"iq", 7273}, {"je", 7274}, {"jm", 7275},
        {"jo", 7276}, {"ke", 7277}, {"kg", 7278}, {"kh", 7279}, {"ki", 7280}, {"km", 7281},
        {"kn", 7282}, {"kw", 7283}, {"ky", 7284}, {"kz", 7285}, {"la", 7286}, {"lc", 7287},
        {"li", 7288}, {"lk", 7289}, {"lr", 7290}, {"ls", 7291}, {"lt", 7292}, {"lv", 7293},
        {"ly", 7294}, {"ma", 7295}, {"mc", 7296}, {"md", 7297}, {"mg", 7298}, {"mh", 7299},
        {"mk", 7300}, {"ml", 7301}, {"mm", 7302}, {"mn", 7303}, {"mo", 7304}, {"mp", 7305},
        {"mq", 7306}, {"mr", 7307}, {"ms", 7308}, {"mt", 7309}, {"mu", 7310}, {"mv", 7311},
        {"mw", 7312}, {"mz", 7313}, {"na", 7314}, {"nc", 7315}, {"ne", 7316}, {"nf", 7317},
        {"ng", 7318}, {"ni", 7319}, {"np", 7320}, {"nr", 7321}, {"pa", 7322}, {"pe", 7323},
        {"pf", 7324}, {"pg", 7325}, {"ph", 7326}, {"pk", 7327}, {"pm", 7328}, {"pn", 7329},
        {"pr", 7330}, {"ps", 7331}, {"pw", 7332}, {"py", 7333}, {"qa", 7334}, {"re", 7335},
        {"rw", 7336}, {"sb", 7337}, {"sc", 7338}, {"sd", 7339}, {"sh", 7340}, {"sl", 7341},
        {"sm", 7342}, {"sn", 7343}, {"so", 7344}, {"sr", 7345}, {"st", 7346}, {"su", 7347},
        {"sv", 7348}, {"sy", 7349}, {"sz", 7350}, {"tc", 7351}, {"td", 7352}, {"tf", 7353},
        {"tg", 7354}, {"tj", 7355}, {"tk", 7356}, {"tm", 7357}, {"tn", 7358}, {"to", 7359},
        {"tp", 7360}, {"tt", 7361}, {"tv", 7362}, {"tz", 7363}, {"ua", 7364}, {"ug", 7365},
        {"uz", 7366}, {"va", 7367}, {"vc", 7368}, {"ve", 7369}, {"vg", 7370}, {"vi", 7371},
        {"vn", 7372}, {"vu", 7373}, {"wf", 7374}, {"ws", 7375}, {"ye", 7376}, {"yt", 7377},
        {"yu", 7378}, {"zm", 7379}, {"zw", 7380}, {"uy", 7381},
    };
    return codes;
}

} // namespace

namespace modMain {

qint32 GetLocationID(const QString &hostName)
{
    if (hostName.isEmpty())
        return -1;
    // Lowered once here, because the tables are in lower case and the lookups below are exact. The
    // split keeps empty parts, so a name that ends in a dot has an empty last label and comes out
    // as UnknownId.
    const QStringList labels = hostName.toLower().split(u'.');
    // Besides giving bare names such as "localhost" their answer, this guarantees the two labels
    // that the indexing below needs.
    if (labels.size() == 1)
        return UnknownId;
    const QString &top = labels.last();
    const QString &second = labels[labels.size() - 2];
    // Only "com" and "net" look at the second label. Both return at once, with a provider's ID or
    // the general one for the ending, so they never reach the country lookup.
    if (top == QLatin1String("com"))
        return providerId(std::begin(comProviders), std::end(comProviders), second, CommercialId);
    if (top == QLatin1String("net"))
        return providerId(std::begin(netProviders), std::end(netProviders), second,
                          NetworkProviderId);
    if (top == QLatin1String("edu"))
        return UniversityId;
    // The lookup tells a missing code from a found one by the iterator, so a miss can go on to the
    // generic endings.
    if (const auto country = countryCodes().constFind(top); country != countryCodes().cend())
        return *country;
    static const QHash<QString, qint32> generic = {
        {"int", 7177}, {"org", 7178}, {"mil", 7179}, {"gov", 7180}};
    return generic.value(top, UnknownId);
}

// The inverse of GetLocationID for display. An ID outside the array, the -1 of an empty host name
// included, gives an empty string, so callers need not check it first.
QString LocationName(qint32 locationId)
{
    // Widened before the subtraction, since taking 7100 from a qint32 near its lowest value would
    // overflow.
    const qint64 index = qint64(locationId) - FirstLocationId;
    // Accepts 7100 to 7381. The size is cast to a signed type so that both comparisons are signed;
    // the index is then known to be from 0 to 281 when it is used below.
    if (index < 0 || index >= qint64(locationNames.size()))
        return {};
    return QString::fromUtf8(locationNames[index]);
}

} // namespace modMain
