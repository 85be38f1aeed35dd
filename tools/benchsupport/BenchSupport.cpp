#include "benchsupport/BenchSupport.h"

#include "platform/SettingNames.h"
#include "platform/SettingsStore.h"

#include <algorithm>

namespace Bench {

void PointAt(const QString& directory)
{
    SettingsStore::SaveSetting(SettingNames::DatabaseSystem, SettingNames::DatabaseSection,
                               SettingNames::LocalDbPath, directory);
}

double Median(std::vector<double> values)
{
    if (values.empty())
        return 0.0;
    std::sort(values.begin(), values.end());
    const std::size_t n = values.size();
    return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

} // namespace Bench
