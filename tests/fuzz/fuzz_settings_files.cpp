// The two small settings files (colours, sample rate). The first input
// byte picks the file. A short file changes nothing; an accepted one holds
// only valid values and written back reads again the same.
#include "FuzzSupport.h"

#include "document/SettingsFiles.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size < 1)
        return 0;
    const Zyl::Bytes bytes = ZylFuzz::BytesOf(data + 1, size - 1);
    if (data[0] % 2 == 0) {
        Zyl::ColourTableArray table{};
        table.fill(0x7f000001);
        const Zyl::ColourTableArray before = table;
        if (!Zyl::ParseColourFile(bytes, table)) {
            ZYL_FUZZ_CHECK(bytes.size() < Zyl::ColourFileSize);
            ZYL_FUZZ_CHECK(table == before);
            return 0;
        }
        for (int i = 0; i < Zyl::StoredColourCount; ++i)
            ZYL_FUZZ_CHECK(table[static_cast<std::size_t>(i)] >= 0 && table[static_cast<std::size_t>(i)] <= 0xFFFFFF);
        ZYL_FUZZ_CHECK(table[12] == before[12]);
        Zyl::ColourTableArray again = before;
        ZYL_FUZZ_CHECK(Zyl::ParseColourFile(Zyl::ColourFileBytes(table), again));
        ZYL_FUZZ_CHECK(again == table);
    } else {
        bool ok = false;
        const Zyl::SampleRateSettings s = Zyl::ParseSampleRateFile(bytes, &ok);
        ZYL_FUZZ_CHECK(ok == (bytes.size() >= Zyl::SampleRateFileSize));
        ZYL_FUZZ_CHECK(Zyl::IsValidSampleFrequency(s.sampleFrequency) && Zyl::IsValidBufferSize(s.bufferSize));
        bool ok2 = false;
        const Zyl::SampleRateSettings back = Zyl::ParseSampleRateFile(Zyl::SampleRateFileBytes(s), &ok2);
        ZYL_FUZZ_CHECK(ok2 && back.sampleFrequency == s.sampleFrequency && back.bufferSize == s.bufferSize);
    }
    return 0;
}
