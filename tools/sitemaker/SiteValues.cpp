/*
 * Generates the row values from a small seeded generator, keyed by seed, table and row id.
 * MakeCandidate and MakeTest make a fresh Rng per row and draw from the word tables in a fixed
 * order, so reordering or adding a draw changes every later value of that row for every seed. Some
 * draws happen only on certain branches, which is part of that order. SsNo maps ids to numbers
 * with arithmetic only, so candidates and the tests that point at them agree without a lookup.
 */
#include "SiteValues.h"

#include <cctype>
#include <cstdio>

namespace SiteValues {
namespace {

// splitmix64: small, fast and the same on every platform.
class Rng
{
public:
    // Seed, table and id are mixed into one state, so rows with the same id in different tables
    // get different streams. The first output is thrown away.
    Rng(std::uint32_t seed, std::uint64_t table, std::int64_t id)
        : m_state(std::uint64_t(seed) * 0x9E3779B97F4A7C15ull ^ table * 0xD1B54A32D192ED03ull ^
                  std::uint64_t(id) * 0xBF58476D1CE4E5B9ull)
    {
        next();
    }
    std::uint64_t next()
    {
        std::uint64_t z = (m_state += 0x9E3779B97F4A7C15ull);
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
        return z ^ (z >> 31);
    }
    // n must be positive: 0 would divide by zero. The result is in 0..n-1.
    int below(int n) { return int(next() % std::uint64_t(n)); }
    // percent(0) is never true and percent(100) always is.
    bool percent(int p) { return below(100) < p; }
    // The array size is taken from the type, so only real arrays can be passed, not pointers.
    template <typename T, std::size_t N> const T& pick(const T (&items)[N])
    {
        return items[below(int(N))];
    }

private:
    std::uint64_t m_state;
};

// zipPrefix supplies the first three digits of a five-digit zip; areaCode is used for every phone
// number in that city.
struct City
{
    const char* name;
    const char* state;
    int zipPrefix;
    int areaCode;
};

const City Cities[] = {
    {"Denver", "CO", 802, 303},         {"Austin", "TX", 787, 512},
    {"Columbus", "OH", 432, 614},       {"Sacramento", "CA", 958, 916},
    {"Phoenix", "AZ", 850, 602},        {"Portland", "OR", 972, 503},
    {"Madison", "WI", 537, 608},        {"Raleigh", "NC", 276, 919},
    {"Albany", "NY", 122, 518},         {"Tallahassee", "FL", 323, 850},
    {"Richmond", "VA", 232, 804},       {"Boise", "ID", 837, 208},
    {"Lansing", "MI", 489, 517},        {"Nashville", "TN", 372, 615},
    {"Salt Lake City", "UT", 841, 801}, {"Springfield", "IL", 627, 217},
    {"Harrisburg", "PA", 171, 717},     {"Topeka", "KS", 666, 785},
    {"Des Moines", "IA", 503, 515},     {"Atlanta", "GA", 303, 404},
    {"Baton Rouge", "LA", 708, 225},    {"Omaha", "NE", 681, 402},
    {"Tucson", "AZ", 857, 520},         {"Fresno", "CA", 937, 559},
    {"Little Rock", "AR", 722, 501},    {"Cheyenne", "WY", 820, 307},
};

const char* const MaleNames[] = {
    "James",  "John",    "Robert",  "Michael", "William", "David",   "Richard", "Joseph",
    "Thomas", "Charles", "Daniel",  "Mark",    "Donald",  "Steven",  "Paul",    "Kenneth",
    "Gary",   "Larry",   "Jose",    "Dennis",  "Jerry",   "Raymond", "Gregory", "Carlos",
    "Wayne",  "Douglas", "Patrick", "Terry",   "Roger",   "Luis",    "Keith",   "Samuel"};
const char* const FemaleNames[] = {
    "Mary",     "Patricia", "Linda",   "Barbara", "Elizabeth", "Jennifer", "Maria", "Susan",
    "Margaret", "Dorothy",  "Lisa",    "Nancy",   "Karen",     "Betty",    "Helen", "Sandra",
    "Donna",    "Carol",    "Ruth",    "Sharon",  "Michelle",  "Laura",    "Sarah", "Kimberly",
    "Deborah",  "Jessica",  "Cynthia", "Angela",  "Brenda",    "Pamela",   "Rosa",  "Teresa"};
const char* const LastNames[] = {
    "Smith",    "Johnson",   "Williams", "Brown",     "Jones",   "Garcia",   "Miller",
    "Davis",    "Rodriguez", "Martinez", "Hernandez", "Lopez",   "Wilson",   "Anderson",
    "Thomas",   "Taylor",    "Moore",    "Jackson",   "Martin",  "Lee",      "Thompson",
    "White",    "Harris",    "Sanchez",  "Clark",     "Ramirez", "Lewis",    "Robinson",
    "Walker",   "Young",     "Allen",    "King",      "Wright",  "Scott",    "Torres",
    "Nguyen",   "Hill",      "Flores",   "Green",     "Adams",   "Nelson",   "Baker",
    "Hall",     "Rivera",    "Campbell", "Mitchell",  "Carter",  "Roberts",  "O'Brien",
    "Kowalski", "Yamamoto",  "Schmidt",  "Olson",     "Murphy",  "Sullivan", "Peterson"};
const char* const Streets[] = {"Main",       "Oak",    "Pine",     "Maple", "Cedar",  "Elm",
                               "Washington", "Lake",   "Hill",     "Park",  "Walnut", "Lincoln",
                               "Jefferson",  "Sunset", "Highland", "Ridge", "Cherry", "Willow"};
const char* const StreetKinds[] = {"St", "Ave", "Rd", "Blvd", "Dr", "Ln", "Ct", "Way", "Pkwy"};
// Repeated entries weight the pick: "W" comes up three times in eight. OrgTypes and Statuses
// repeat entries in the same way.
const char* const Races[] = {"W", "W", "W", "B", "H", "A", "N", "O"};
const char* const Employers[] = {
    "Building Department", "Code Enforcement Division", "Fire Marshal's Office", "Public Works",
    "Planning and Zoning", "Inspection Services",       "Housing Authority",     "Permit Center"};
const char* const Companies[] = {"Western Code Consultants", "Plains Inspection Group",
                                 "Summit Engineering", "Allied Plan Review",
                                 "Keystone Building Services"};
const char* const Positions[] = {
    "Building Inspector",       "Plans Examiner", "Building Official",    "Permit Technician",
    "Code Enforcement Officer", "Fire Inspector", "Electrical Inspector", "Plumbing Inspector",
    "Mechanical Inspector",     "Trainee"};
const char* const OrgTypes[] = {"Municipal", "Municipal", "County", "State", "Federal", "Private"};
const char* const Statuses[] = {"Active", "Active", "Active", "Inactive", "Pending"};
const char* const MailDomains[] = {"aol.com",       "hotmail.com",    "yahoo.com", "msn.com",
                                   "earthlink.net", "compuserve.com", "juno.com"};
const char* const Notes[] = {"Address change pending", "Retest requested", "Name changed",
                             "Fees paid by employer", "Transferred from another site"};
const char* const Clerks[] = {"JMS", "KLW", "RTB", "AMG", "DPH", "SCN"};
const char* const QtmTypes[] = {"04051", "04052", "04053", "04054", "04055", "04061"};

// Returns the formatted text, or an empty string when snprintf reports an error. The callers here
// pass only ints, long longs and C strings.
std::string Format(const char* format, auto... args)
{
    char buffer[128];
    const int n = std::snprintf(buffer, sizeof buffer, format, args...);
    return std::string(buffer, std::size_t(n < 0 ? 0 : n));
}

// Days since 1 January of `year` to a calendar date (proleptic Gregorian).
std::string DateText(int firstYear, int days, int hour, int minute, int second)
{
    // First strips whole years, then whole months, from days. days must not be negative. Example:
    // firstYear 1940 and days 400: 1940 is a leap year, so 366 is taken off, leaving 34 in 1941.
    // January takes 31, leaving 3, so the result is "1941-02-04".
    static constexpr int MonthDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    int year = firstYear;
    for (;;) {
        const bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
        const int length = leap ? 366 : 365;
        if (days < length)
            break;
        days -= length;
        ++year;
    }
    const bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
    int month = 0;
    for (;; ++month) {
        const int length = MonthDays[month] + (month == 1 && leap ? 1 : 0);
        if (days < length)
            break;
        days -= length;
    }
    return Format("%04d-%02d-%02d %02d:%02d:%02d", year, month + 1, days + 1, hour, minute, second);
}

std::string Phone(Rng& rng, int areaCode)
{
    // The middle group is 200..999, and the last group is 0..9999 padded to four digits.
    return Format("(%03d) %03d-%04d", areaCode, 200 + rng.below(800), rng.below(10000));
}

// Keeps letters only, lowercased, so "O'Brien" becomes "obrien" in an email address.
std::string Lower(std::string text)
{
    std::string out;
    for (char c : text)
        if (std::isalpha(static_cast<unsigned char>(c)))
            out += char(std::tolower(static_cast<unsigned char>(c)));
    return out;
}

// These values feed the Rng, so they must stay distinct and unchanged to keep the same rows for
// the same seed.
enum Table : std::uint64_t
{
    CandidateTable = 1,
    TestTable = 2,
    QtmTestTable = 3
};

} // namespace

std::string SsNo(std::int64_t id)
{
    // A bijection of the ids onto 100-00-0000 .. 899-99-9999.
    constexpr std::int64_t Range = 800000000;
    // Example: id 1 gives v = (387420489 + 12345678) % 800000000 = 399766167, formatted as
    // "499-76-6167". v/1000000 is 0..799, so the first group is 100..899.
    const std::int64_t v = ((id % Range) * 387420489 + 12345678) % Range;
    return Format("%03lld-%02lld-%04lld", 100 + v / 1000000, (v / 10000) % 100, v % 10000);
}

// The indexes of d follow tblCandidate from ss_no (0) to stat (23). For example, 9 is h_phone, 12
// is race and 18 is email.
Candidate MakeCandidate(std::uint32_t seed, std::int64_t id)
{
    Rng rng(seed, CandidateTable, id);
    Candidate c;
    auto& d = c.data;
    const bool male = rng.percent(55);
    const std::string first = male ? rng.pick(MaleNames) : rng.pick(FemaleNames);
    const std::string last = rng.pick(LastNames);
    const City& home = rng.pick(Cities);

    d[0] = SsNo(id);
    d[1] = first;
    d[2] = last;
    if (!rng.percent(3))
        d[3] = DateText(1940, rng.below(40 * 365), 0, 0, 0);
    if (!rng.percent(2))
        d[4] = male ? "M" : "F";
    if (!rng.percent(2))
        d[5] = Format("%d %s %s", 10 + rng.below(9990), rng.pick(Streets), rng.pick(StreetKinds));
    d[6] = home.name;
    d[7] = home.state;
    d[8] = Format("%03d%02d", home.zipPrefix, rng.below(100));
    if (!rng.percent(5))
        d[9] = Phone(rng, home.areaCode);

    // Some candidates have no employer: every office column is empty, on both
    // sides of the columns the wizard treats differently.
    const bool employed = id % 5 != 2 && !rng.percent(10);
    if (employed) {
        // The office city is usually the home city, so area codes and zips match.
        const City& office = rng.percent(80) ? home : rng.pick(Cities);
        const bool government = !rng.percent(15);
        d[10] = Phone(rng, office.areaCode);
        if (rng.percent(25))
            d[11] = Phone(rng, office.areaCode);
        d[13] = government ? Format("City of %s %s", office.name, rng.pick(Employers))
                           : std::string(rng.pick(Companies));
        d[14] = Format("%d %s %s", 100 + rng.below(900), rng.pick(Streets), rng.pick(StreetKinds));
        d[15] = office.name;
        d[16] = office.state;
        d[17] = Format("%03d%02d", office.zipPrefix, rng.below(100));
        d[19] = rng.pick(Positions);
        d[21] = government ? Format("City of %s", office.name) : std::string("Contract");
        d[22] = government ? rng.pick(OrgTypes) : "Private";
    }
    if (!rng.percent(15))
        d[12] = rng.pick(Races);
    // Gives "first.last" followed by 0..99 and a picked domain.
    if (!rng.percent(30))
        d[18] = Format("%s.%s%d@%s", Lower(first).c_str(), Lower(last).c_str(), rng.below(100),
                       rng.pick(MailDomains));
    if (!rng.percent(10))
        d[20] = std::to_string(rng.below(31));
    if (!rng.percent(10))
        d[23] = rng.pick(Statuses);

    if (rng.percent(10))
        c.notes = rng.pick(Notes);
    // Creation times fall on 1998 and the five years after it, between 08:00 and 16:59.
    c.created = DateText(1998, rng.below(6 * 365), 8 + rng.below(9), rng.below(60), rng.below(60));
    return c;
}

Test MakeTest(std::uint32_t seed, std::int64_t id, const std::vector<std::string>& ssNos, bool qtm)
{
    Rng rng(seed, qtm ? QtmTestTable : TestTable, id);
    Test t;
    // Without candidates the test gets a number no candidate of this site has.
    t.ssNo = ssNos.empty() ? SsNo((qtm ? 700000000 : 600000000) + id)
                           : ssNos[std::size_t(rng.next() % ssNos.size())];
    // Exams start on the hour or the half hour, from 08:00 to 15:30.
    t.dateExam = DateText(1999, rng.below(5 * 365), 8 + rng.below(8), 30 * rng.below(2), 0);
    // QTM tests answer 40..50 questions; plain tests answer 60..100.
    t.totalAnswered = qtm ? 40 + rng.below(11) : 60 + rng.below(41);
    // A few tests are not graded yet.
    if (id % 25 != 7 && !rng.percent(3))
        t.score = rng.percent(5) ? rng.below(30) : 30 + rng.below(71);
    if (qtm) {
        // Ids 4, 24, 44 and so on always have a Null Type.
        if (id % 20 != 4 && !rng.percent(3))
            t.type = rng.pick(QtmTypes);
    } else {
        t.enteredBy = rng.pick(Clerks);
    }
    return t;
}

} // namespace SiteValues
