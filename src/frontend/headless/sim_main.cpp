// korva-sim: the program on a headless machine, driven by a script, in virtual time.
#include <signal.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

#include "frame/main_program.h"
#include "frontend/common/source_quiz.h"
#include "frontend/headless/headless_host.h"
#include "korva_version.h"
#include "platform/frontend_face.h"
#include "platform/png.h"

namespace {

constexpr int kWavRate = 22050;

void Usage() {
  std::fprintf(stderr,
               "usage: korva-sim [--script FILE] [-e TEXT]... [--start \"YYYY-MM-DD HH:MM:SS\"] [--cwd DIR]\n"
               "                 [--screen FILE] [--png FILE] [--audio-log FILE] [--wav FILE]\n"
               "                 [--idle-limit SECONDS] [--max-time SECONDS] [--real-time] [--version] [--]\n"
               "                 [program arguments...]\n");
}

bool ReadFile(const std::string& path, std::string& out) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  std::ostringstream s;
  s << in.rdbuf();
  out = s.str();
  return true;
}

void WriteLe(std::ofstream& out, uint32_t v, int bytes) {
  for (int i = 0; i < bytes; ++i) out.put(static_cast<char>((v >> (8 * i)) & 0xFF));
}

bool WriteWav(const std::string& path, const platform::Beeper& beeper, double end) {
  int count = static_cast<int>(end * kWavRate) + kWavRate / 10;
  std::vector<int16_t> samples(count > 0 ? count : 0);
  if (!samples.empty()) beeper.Render(0, samples.data(), static_cast<int>(samples.size()), kWavRate);
  std::ofstream out(path, std::ios::binary);
  if (!out) return false;
  uint32_t data = static_cast<uint32_t>(samples.size() * 2);
  out.write("RIFF", 4);
  WriteLe(out, 36 + data, 4);
  out.write("WAVEfmt ", 8);
  WriteLe(out, 16, 4);
  WriteLe(out, 1, 2);
  WriteLe(out, 1, 2);
  WriteLe(out, kWavRate, 4);
  WriteLe(out, kWavRate * 2, 4);
  WriteLe(out, 2, 2);
  WriteLe(out, 16, 2);
  out.write("data", 4);
  WriteLe(out, data, 4);
  for (int16_t s : samples) WriteLe(out, static_cast<uint16_t>(s), 2);
  return static_cast<bool>(out);
}

}  // namespace

int main(int argc, char** argv) {
  std::string scriptFile, screenFile, pngFile, audioLogFile, wavFile, cwd;
  std::vector<std::string> inline_;
  std::vector<std::string> programArgs;
  platform::WallClock start{2026, 1, 1, 12, 0, 0};
  double idleLimit = 60, maxTime = 36000;
  bool realTime = false;

  for (int i = 1; i < argc; ++i) {
    std::string a = argv[i];
    auto value = [&](const char* name) -> std::string {
      if (i + 1 >= argc) {
        std::fprintf(stderr, "korva-sim: %s needs a value\n", name);
        std::exit(2);
      }
      return argv[++i];
    };
    auto number = [&](const char* name) {
      std::string v = value(name);
      char* end = nullptr;
      double d = std::strtod(v.c_str(), &end);
      if (!end || *end || d < 0) {
        std::fprintf(stderr, "korva-sim: %s needs a number of seconds\n", name);
        std::exit(2);
      }
      return d;
    };
    if (a == "--script") scriptFile = value("--script");
    else if (a == "-e") inline_.push_back(value("-e"));
    else if (a == "--start") {
      if (!headless::ParseWallClock(value("--start"), start)) {
        std::fprintf(stderr, "korva-sim: --start needs \"YYYY-MM-DD HH:MM:SS\"\n");
        return 2;
      }
    } else if (a == "--cwd") cwd = value("--cwd");
    else if (a == "--screen") screenFile = value("--screen");
    else if (a == "--png") pngFile = value("--png");
    else if (a == "--audio-log") audioLogFile = value("--audio-log");
    else if (a == "--wav") wavFile = value("--wav");
    else if (a == "--idle-limit") idleLimit = number("--idle-limit");
    else if (a == "--max-time") maxTime = number("--max-time");
    else if (a == "--real-time") realTime = true;
    else if (a == "--version") {
      std::printf("korva-sim %s\n", KORVA_VERSION);
      return 0;
    } else if (a == "--help" || a == "-h") {
      Usage();
      return 0;
    } else if (a == "--") {
      for (++i; i < argc; ++i) programArgs.push_back(argv[i]);
    } else if (a.size() > 2 && a.compare(0, 2, "--") == 0) {
      std::fprintf(stderr, "korva-sim: unknown option %s\n", a.c_str());
      Usage();
      return 2;
    } else {
      for (; i < argc; ++i) programArgs.push_back(argv[i]);
    }
  }

  std::string source;
  if (!scriptFile.empty() && !ReadFile(scriptFile, source)) {
    std::fprintf(stderr, "korva-sim: cannot read %s\n", scriptFile.c_str());
    return 2;
  }
  for (const auto& e : inline_) source += "\n" + e;
  std::vector<headless::Step> steps;
  std::string error;
  if (!headless::ParseScript(source, steps, error)) {
    std::fprintf(stderr, "korva-sim: script %s\n", error.c_str());
    return 2;
  }
  if (!cwd.empty() && chdir(cwd.c_str()) != 0) {
    std::fprintf(stderr, "korva-sim: cannot enter %s: %s\n", cwd.c_str(), std::strerror(errno));
    return 2;
  }

  // A write past the file size limit fails as a full disk does: the save says so, the run
  // goes on, rather than ending by SIGXFSZ in the middle of it.
  signal(SIGXFSZ, SIG_IGN);

  // A quiz source is built before the machine shows anything (in the working directory the
  // program runs in).
  if (!common::PrepareQuizSource(programArgs, stderr)) return 1;

  headless::HeadlessHost host(start, realTime);
  host.idleLimit = idleLimit;
  host.maxTime = maxTime;
  platform::Machine program(host);
  platform::FrontEndFace machine(program);
  platform::SetMachine(&program);
  // Every note is kept only for the audio log and the WAV file: a long run without them
  // would otherwise hold every note it played.
  if (audioLogFile.empty() && wavFile.empty()) machine.SetSoundLogging(false);
  headless::ScriptRunner runner(std::move(steps));
  runner.shot = [&](const std::string& file) {
    auto frame = machine.Compose(host.Now());
    if (!platform::WritePng(file, frame.data(), platform::kWidth, platform::kHeight))
      std::fprintf(stderr, "korva-sim: cannot write %s\n", file.c_str());
  };
  host.SetRunner(&runner);

  int status = 0;
  try {
    KorvaMain(CommandTailFromArguments(programArgs));
  } catch (const platform::ProgramExit& e) {
    status = e.code;
  } catch (const headless::Stop& s) {
    std::fprintf(stderr, "korva-sim: %s (t=%.2f)\n", s.message.c_str(), host.Now());
    status = s.status;
  }

  if (!screenFile.empty()) {
    std::ofstream out(screenFile, std::ios::binary);
    out << machine.ScreenText();
  }
  if (!pngFile.empty()) runner.shot(pngFile);
  if (!audioLogFile.empty()) {
    std::FILE* f = std::fopen(audioLogFile.c_str(), "w");
    if (f) {
      for (const auto& e : machine.SoundLog())
        std::fprintf(f, "%.6f %.6f %.3f\n", e.start, e.duration, e.frequency);
      std::fclose(f);
    }
  }
  if (!wavFile.empty()) {
    double end = host.Now();
    for (const auto& e : machine.SoundLog()) end = std::max(end, e.start + e.duration);
    if (!WriteWav(wavFile, machine.beeper(), end))
      std::fprintf(stderr, "korva-sim: cannot write %s\n", wavFile.c_str());
  }
  platform::SetMachine(nullptr);
  return status;
}
