// In-process checks of the tool's output files on the paths the command-line
// cases cannot choose: temporary files with a name (as on a file system
// without O_TMPFILE) as well as unnamed ones, each replacing the target only
// on commit, leaving nothing on failure or on SIGINT and SIGTERM, and never
// putting a new file over one that appeared while it was written; and JSON
// written a piece at a time, byte for byte as the whole document dumps.
#include <gtest/gtest.h>

#include <dirent.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "host_io.h"
#include "output_file.h"
#include "text_sink.h"

using namespace cssfilter_cli;

namespace {

std::span<const std::uint8_t> bytesOf(const std::string &text) {
  return {reinterpret_cast<const std::uint8_t *>(text.data()), text.size()};
}

// The parameter: temporary files with a name (true) or without.
class OutputFileTest : public ::testing::TestWithParam<bool> {
 protected:
  void SetUp() override {
    const char *tmp = std::getenv("TMPDIR");
    std::string pattern = std::string(tmp && *tmp ? tmp : "/tmp") + "/cssfilter-output-XXXXXX";
    ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
    dir_ = pattern;
    setNamedTemporaryFiles(GetParam());
  }
  void TearDown() override {
    setNamedTemporaryFiles(false);
    for (const std::string &name : entries()) ::unlink(path(name).c_str());
    ::rmdir(dir_.c_str());
  }

  std::string path(const std::string &name) const { return dir_ + "/" + name; }
  std::vector<std::string> entries() const {
    std::vector<std::string> names;
    if (DIR *d = ::opendir(dir_.c_str())) {
      while (dirent *e = ::readdir(d))
        if (std::string(e->d_name) != "." && std::string(e->d_name) != "..") names.push_back(e->d_name);
      ::closedir(d);
    }
    std::sort(names.begin(), names.end());
    return names;
  }
  std::string read(const std::string &name) const {
    std::ifstream in(path(name), std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }
  void put(const std::string &name, const std::string &text) const { std::ofstream(path(name)) << text; }

  std::string dir_;
};

TEST_P(OutputFileTest, ReplacesTheTargetOnlyOnCommitKeepingItsPermissions) {
  put("t.css", "old");
  ::chmod(path("t.css").c_str(), 0640);
  OutputFile out(path("t.css"));
  EXPECT_TRUE(out.isFreshFile());
  out.write(bytesOf("new text"));
  EXPECT_EQ(read("t.css"), "old");
  // A named temporary file stands next to the target until the commit.
  EXPECT_EQ(entries().size(), GetParam() ? 2u : 1u);
  out.commit();
  EXPECT_EQ(read("t.css"), "new text");
  EXPECT_EQ(entries(), std::vector<std::string>{"t.css"});
  struct stat st {};
  ASSERT_EQ(::stat(path("t.css").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0640u);
}

TEST_P(OutputFileTest, WithoutCommitNothingIsLeftAndNothingChanged) {
  put("t.css", "old");
  {
    OutputFile existing(path("t.css"));
    existing.write(bytesOf("half"));
    OutputFile fresh(path("new.css"));
    fresh.write(bytesOf("half"));
  }
  EXPECT_EQ(entries(), std::vector<std::string>{"t.css"});
  EXPECT_EQ(read("t.css"), "old");
}

// O_EXCL for a new file: a file made under its name meanwhile is not
// replaced, and the failure says so.
TEST_P(OutputFileTest, ANewFileIsNotPutOverOneThatAppeared) {
  {
    OutputFile out(path("n.css"));
    out.write(bytesOf("ours"));
    put("n.css", "theirs");
    EXPECT_THROW(out.commit(), FileError);
  }
  EXPECT_EQ(read("n.css"), "theirs");
  EXPECT_EQ(entries(), std::vector<std::string>{"n.css"});
}

// SIGINT and SIGTERM in the middle of a write: the temporary file goes, the
// target stays, and the exit status is 128 + the signal.
TEST_P(OutputFileTest, AnInterruptRemovesTheTemporaryFileAndExits) {
  put("t.css", "old");
  for (int signal : {SIGINT, SIGTERM}) {
    pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      ::signal(signal, SIG_DFL);
      installInterruptCleanup();
      OutputFile out(path("t.css"));
      out.write(bytesOf("half of it"));
      ::raise(signal);
      ::_exit(0);  // not reached
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status)) << "ended by signal " << WTERMSIG(status);
    EXPECT_EQ(WEXITSTATUS(status), 128 + signal);
    EXPECT_EQ(entries(), std::vector<std::string>{"t.css"});
    EXPECT_EQ(read("t.css"), "old");
  }
}

// A value that is no array or object of `doc`'s own: whole, or (when
// `nested`) a string, whole number, boolean or null through the writer's
// own call for it.
void scalar(const Json &value, JsonWriter &out, bool nested) {
  if (!nested) {
    out.value(value);
  } else if (value.is_string()) {
    out.string(value.get<std::string>());
  } else if (value.is_number_unsigned()) {
    out.number(value.get<std::size_t>());
  } else if (value.is_boolean()) {
    out.boolean(value.get<bool>());
  } else if (value.is_null()) {
    out.null();
  } else {
    out.value(value);
  }
}

// `doc` member by member, its arrays element by element, the objects in
// them (when `nested`) member by member too.
void stream(const Json &doc, JsonWriter &out, bool nested) {
  out.beginObject();
  for (const auto &[key, value] : doc.items()) {
    out.key(key);
    if (!value.is_array()) {
      scalar(value, out, nested);
      continue;
    }
    out.beginArray();
    for (const Json &element : value) {
      if (nested && element.is_object()) {
        stream(element, out, nested);
      } else {
        scalar(element, out, nested);
      }
    }
    out.endArray();
  }
  out.endObject();
}

// Each document is streamed member by member, its arrays element by element.
TEST(JsonWriter, WritesWhatTheWholeDocumentDumps) {
  const char *const documents[] = {
      R"({})",
      R"({"a": 1})",
      R"({"list": []})",
      R"({"schema": "x", "empty": {}, "rules": [1, {"k": [2, {}], "s": "\u00e9\n\""}, [], null], "end": []})",
      R"({"one": [{"nested": {"deeper": [true, false]}}], "after": "text"})",
      R"({"rules": [{}, {"a": [{"b": [{"c": []}, {}]}], "d": "e"}], "z": [{"y": 1}]})",
      R"({"q": "a\"b\\c/d\u007f", "n": [0, 18446744073709551615, true, false, null, "", "\u0001"], "k\"": {}})",
  };
  for (const char *text : documents) {
    const Json doc = Json::parse(text);
    for (const bool nested : {false, true}) {
      Bytes written;
      TextSink sink(written);
      JsonWriter out(sink);
      stream(doc, out, nested);
      EXPECT_EQ(std::string(written.begin(), written.end()), doc.dump(2)) << text << (nested ? " (nested)" : "");
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Temporaries, OutputFileTest, ::testing::Bool(),
                         [](const ::testing::TestParamInfo<bool> &info) { return info.param ? "Named" : "Unnamed"; });

}  // namespace
