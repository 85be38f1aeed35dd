#pragma once

// Realistic, reproducible values for the rows of a made site: each row's
// values follow from the seed, the table and the row's id alone, so the same
// seed gives the same rows and rows added later differ from earlier ones.
// A missing value (Null) is an empty std::optional.

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace SiteValues {

using Value = std::optional<std::string>;

inline constexpr int CandidateColumns = 24;

struct Candidate
{
    // ss_no ... stat in the order of the package's tblCandidate.
    std::array<Value, CandidateColumns> data;
    Value notes;
    std::string created;
};

struct Test
{
    std::string ssNo;
    std::string dateExam;
    std::int64_t totalAnswered = 0;
    std::optional<std::int64_t> score;
    Value type;            // QTM tests only
    std::string enteredBy; // plain tests only
};

// A candidate's social security number, unique per id ("123-45-6789").
std::string SsNo(std::int64_t id);

Candidate MakeCandidate(std::uint32_t seed, std::int64_t id);

// ssNos: the candidates a test may belong to; when empty, the test gets a
// number of its own.
Test MakeTest(std::uint32_t seed, std::int64_t id, const std::vector<std::string>& ssNos, bool qtm);

} // namespace SiteValues
