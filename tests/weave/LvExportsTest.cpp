// The exports as a driver calls them: the real lvcore.dll under Wine, the
// same code linked in natively.
#ifdef _WIN32
#include <windows.h>
#endif

#include <gtest/gtest.h>

#include <vector>

#include "LvApi.h"

namespace {

// The exports of lvcore: from the DLL by name under Windows (checking that the
// u-alias and the ordinals reach the same code), linked in natively.
struct CLvExports {
  decltype(&LV_UniPRCL) uniPrcl = nullptr;
#ifdef _WIN32
  HMODULE dll = nullptr;
  template <typename F>
  void Resolve(F* f, const char* name, WORD ordinal, WORD aliasOrdinal) {
    FARPROC p = GetProcAddress(dll, name);
    ASSERT_NE(nullptr, p) << name;
    EXPECT_EQ(p, GetProcAddress(dll, (std::string("u") + name).c_str())) << name;
    EXPECT_EQ(p, GetProcAddress(dll, MAKEINTRESOURCEA(ordinal))) << name;
    EXPECT_EQ(p, GetProcAddress(dll, MAKEINTRESOURCEA(aliasOrdinal))) << name;
    *f = reinterpret_cast<F>(reinterpret_cast<void (*)()>(p));  // via the generic function type
  }
  void Load() {
    dll = LoadLibraryW(L"lvcore.dll");
    ASSERT_NE(nullptr, dll) << GetLastError();
    Resolve(&uniPrcl, "LV_UniPRCL", 508, 513);
  }
  ~CLvExports() {
    if (dll) FreeLibrary(dll);
  }
#else
  void Load() { uniPrcl = &LV_UniPRCL; }
#endif
};

class LvExportsFixture : public ::testing::Test {
 protected:
  void SetUp() override { m_lv.Load(); }
  CLvExports m_lv;
};

std::vector<uint64_t> g_isCR;
int64_t g_answer = 1;

int64_t LV_API Output(const uint8_t*, uint64_t, uint64_t isCR, uint64_t, uint16_t, const LvCommandParams*) {
  g_isCR.push_back(isCR);
  return g_answer;
}

struct UniCase {
  const char* name;
  int type;
  int length;
  int64_t answer;
  int result;
  std::vector<uint64_t> calls;  // isCR of each callback call
};
class LvUniPrclTest : public LvExportsFixture, public ::testing::WithParamInterface<UniCase> {};

TEST_P(LvUniPrclTest, SendsThroughTheSender) {
  const UniCase& c = GetParam();
  g_isCR.clear();
  g_answer = c.answer;
  LvHost host{nullptr, 7, &Output, 3000};
  const uint8_t bytes[1] = {0x0D};
  ASSERT_NE(nullptr, m_lv.uniPrcl);
  EXPECT_EQ(c.result, m_lv.uniPrcl(&host, c.type, bytes, c.length, 0, nullptr));
  EXPECT_EQ(c.calls, g_isCR);
}

INSTANTIATE_TEST_SUITE_P(
    Types, LvUniPrclTest,
    ::testing::Values(UniCase{"carriage_return", 12, 1, 5, 5, {1}},
                      UniCase{"form_feed_not_sent", 11, 1, 0, 1, {}},
                      UniCase{"type_2_refused", 2, 1, 1, 0, {}},
                      UniCase{"data_refused_by_host", 3, 1, 0, 0, {0}},
                      UniCase{"answer_with_zero_low_half_is_taken", 3, 1, 0x200000000ll, 1, {0}},
                      UniCase{"negative_length_refused", 3, -1, 1, 0, {}}),
    [](const ::testing::TestParamInfo<UniCase>& i) { return std::string(i.param.name); });

}  // namespace
