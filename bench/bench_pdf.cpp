// Rendering one 3½-inch sleeve of 150 rows: in process to PDF and to PNG,
// and the whole floppyjacket-pdf program to PDF and to PNG; each figure also
// as a ratio to poppler's tools over the PDF it makes (pdftotext,
// pdftoppm -r 300 -png, and for the program's PNG pdftoppm -r 300 -gray
// -png, in time and in bytes), timed in the same run. The PNG is also timed
// against its former encoding (RGB, libpng's own filters and level), in the
// same run. And the program's PNG against pdftoppm -r 300 -mono (a PBM) of
// the same page, each run beside the other in turn, as the median of the
// paired ratios.
#include <benchmark/benchmark.h>
#include <sys/wait.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "../tests/support/sleeve.h"
#include "spawn.h"
#include "pdf/pcl.h"
#include "pdf/render.h"

namespace {

using Clock = std::chrono::steady_clock;

const std::string kDir = "/tmp/fj-bench-pdf-" + std::to_string(getpid());

std::string sleeve() {
  return fjtest::sleeve('3', "BENCHMARK DISK", fjtest::numbered_files(150), 150, 1213952);
}

void sh(const std::string& cmd) {
  if (std::system(cmd.c_str()) != 0) std::abort();
}

// Median seconds of one run of the command.
double median_run(const std::string& cmd, int runs = 15) {
  std::vector<double> t;
  for (int i = 0; i < runs; ++i) {
    auto a = Clock::now();
    sh(cmd);
    t.push_back(std::chrono::duration<double>(Clock::now() - a).count());
  }
  std::sort(t.begin(), t.end());
  return t[t.size() / 2];
}

struct Peers {
  double pdftotext = 0, pdftoppm = 0, pdftoppm_gray = 0;
  uintmax_t gray_bytes = 0;  // the size of pdftoppm's grey PNG
};

const Peers& peers() {
  static Peers p = [] {
    sh("mkdir -p " + kDir);
    std::ofstream(kDir + "/s.prn", std::ios::binary) << sleeve();
    sh(std::string("'") + FJ_PDF_BINARY + "' -o " + kDir + "/s.pdf " + kDir + "/s.prn");
    Peers r;
    r.pdftotext = median_run("pdftotext " + kDir + "/s.pdf " + kDir + "/peer.txt");
    r.pdftoppm = median_run("pdftoppm -r 300 -png -singlefile " + kDir + "/s.pdf " + kDir + "/peer");
    r.pdftoppm_gray =
        median_run("pdftoppm -r 300 -gray -png -singlefile " + kDir + "/s.pdf " + kDir + "/gray", 9);
    r.gray_bytes = std::filesystem::file_size(kDir + "/gray.png");
    return r;
  }();
  return p;
}

fjpdf::Fonts& fonts() {
  static std::string error;
  static fjpdf::FontsPtr f = fjpdf::load_fonts(error);
  if (!f) std::abort();
  return *f;
}

void BM_render_pdf(benchmark::State& state) {
  std::string stream = sleeve();
  const fjpdf::Paper paper = *fjpdf::find_paper("letter");
  auto a = Clock::now();
  for (auto _ : state) {
    std::string out, error;
    auto pages = fjpdf::interpret(stream);
    if (!fjpdf::render_pdf(pages, paper, fonts(), out, error)) state.SkipWithError(error.c_str());
    benchmark::DoNotOptimize(out.data());
  }
  double each = std::chrono::duration<double>(Clock::now() - a).count() / state.iterations();
  state.counters["x_pdftotext"] = each / peers().pdftotext;
}

// Seconds for one PNG of the sleeve in the given encoding, a median of runs.
double png_seconds(fjpdf::PngEncoding encoding, int runs) {
  std::string stream = sleeve();
  const fjpdf::Paper paper = *fjpdf::find_paper("letter");
  std::vector<double> t;
  for (int i = 0; i < runs; ++i) {
    auto a = Clock::now();
    std::string out, error;
    auto pages = fjpdf::interpret(stream);
    if (!fjpdf::render_png(pages[0], paper, fonts(), 300, out, error, {}, encoding)) std::abort();
    benchmark::DoNotOptimize(out.data());
    t.push_back(std::chrono::duration<double>(Clock::now() - a).count());
  }
  std::sort(t.begin(), t.end());
  return t[t.size() / 2];
}

double former_png() {
  static double s = png_seconds(fjpdf::PngEncoding::former_rgb, 9);
  return s;
}

void BM_render_png(benchmark::State& state) {
  std::string stream = sleeve();
  const fjpdf::Paper paper = *fjpdf::find_paper("letter");
  former_png();
  auto a = Clock::now();
  for (auto _ : state) {
    std::string out, error;
    auto pages = fjpdf::interpret(stream);
    if (!fjpdf::render_png(pages[0], paper, fonts(), 300, out, error))
      state.SkipWithError(error.c_str());
    benchmark::DoNotOptimize(out.data());
  }
  double each = std::chrono::duration<double>(Clock::now() - a).count() / state.iterations();
  state.counters["x_pdftoppm"] = each / peers().pdftoppm;
  state.counters["x_former_png"] = each / former_png();
}

// The whole program, font lookup and process start included.
void BM_program_pdf(benchmark::State& state) {
  peers();
  std::string cmd = std::string("'") + FJ_PDF_BINARY + "' -o " + kDir + "/p.pdf " + kDir + "/s.prn";
  auto a = Clock::now();
  for (auto _ : state) sh(cmd);
  double each = std::chrono::duration<double>(Clock::now() - a).count() / state.iterations();
  state.counters["x_pdftotext"] = each / peers().pdftotext;
}

// The whole program to a PNG, against pdftoppm's grey PNG of the same page.
void BM_program_png(benchmark::State& state) {
  peers();
  std::string out = kDir + "/p.png";
  std::string cmd = std::string("'") + FJ_PDF_BINARY + "' --png --paper letter -o " + out + " " + kDir + "/s.prn";
  auto a = Clock::now();
  for (auto _ : state) sh(cmd);
  double each = std::chrono::duration<double>(Clock::now() - a).count() / state.iterations();
  state.counters["x_pdftoppm_gray"] = each / peers().pdftoppm_gray;
  auto bytes = static_cast<double>(std::filesystem::file_size(out));
  state.counters["png_KB"] = bytes / 1000;
  state.counters["bytes_x_pdftoppm_gray"] = bytes / static_cast<double>(peers().gray_bytes);
}

// The program's PNG beside pdftoppm's 1-bit page of the same PDF, run in
// pairs, first the one and then the other in turn: the median of the
// ratios.
void program_png_against_mono(int pairs) {
  peers();
  const std::vector<std::string> ours = {FJ_PDF_BINARY, "--png", "--paper", "letter", "-o", kDir + "/p.png",
                                         kDir + "/s.prn"};
  const std::vector<std::string> mono = {"pdftoppm", "-r", "300", "-mono", "-singlefile", kDir + "/s.pdf",
                                         kDir + "/mono"};
  auto seconds = [](const std::vector<std::string>& args) {
    auto a = Clock::now();
    if (run(args) != 0) std::abort();
    return std::chrono::duration<double>(Clock::now() - a).count();
  };
  std::vector<double> r, t_ours, t_mono;
  for (int i = 0; i < pairs; ++i) {
    bool mono_first = i % 2 == 1;
    double m = mono_first ? seconds(mono) : 0;
    double o = seconds(ours);
    if (!mono_first) m = seconds(mono);
    r.push_back(o / m);
    t_ours.push_back(o);
    t_mono.push_back(m);
  }
  for (auto* v : {&r, &t_ours, &t_mono}) std::sort(v->begin(), v->end());
  std::printf("floppyjacket-pdf --png / pdftoppm -r 300 -mono of its PDF: %.2fx (goal <= 1.00x; median of %d "
              "paired runs; medians %.1f ms / %.1f ms)\n",
              r[r.size() / 2], pairs, t_ours[pairs / 2] * 1e3, t_mono[pairs / 2] * 1e3);
}

BENCHMARK(BM_render_pdf)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_render_png)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_program_pdf)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_program_png)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  peers();
  std::printf("peers over the same sleeve PDF: pdftotext %.1f ms, pdftoppm -r 300 -png %.1f ms,\n"
              "  pdftoppm -r 300 -gray -png %.1f ms and %.0f KB\n",
              peers().pdftotext * 1e3, peers().pdftoppm * 1e3, peers().pdftoppm_gray * 1e3,
              static_cast<double>(peers().gray_bytes) / 1000);
  std::printf("the former PNG encoding (RGB, libpng's filters and level): %.1f ms\n", former_png() * 1e3);
  std::fflush(stdout);
  benchmark::RunSpecifiedBenchmarks();
  program_png_against_mono(41);
  benchmark::Shutdown();
  sh("rm -rf " + kDir);
  return 0;
}
