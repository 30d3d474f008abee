// What the engine program does before its first line of work: it chooses its
// kernels from the features the C library found at start-up, so the
// compiler's processor query, a constructor that asks the processor anew in
// every run, is not linked into it.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>

namespace {

TEST(EngineStartUp, CarriesNoProcessorQueryOfItsOwn) {
  std::ifstream in(TESSICON_PATH, std::ios::binary);
  ASSERT_TRUE(in) << TESSICON_PATH;
  const std::string image((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  // The symbol names are those of a program built with its symbol table:
  // one of the program's own names is there.
  if (image.find(std::string("settle_heap") + "Ev") == std::string::npos) GTEST_SKIP() << "no symbol table";
  for (const char* name : {"__cpu_indicator_init", "__cpu_model"}) {
    const std::string entry = std::string(1, '\0') + name + std::string(1, '\0');
    EXPECT_EQ(image.find(entry), std::string::npos) << name;
  }
}

}  // namespace
