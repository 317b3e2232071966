// Timings of one pet frame: frame for every species and a few poses at the tick's
// frame sides, paint alone on a synthetic model (fast and reference), and blit.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <vector>

#include "main/catalogue.h"
#include "main/pet.h"
#include "native/tovi.h"
#include "native/win32/scale.h"
#include "render/atlas.h"
#include "render/frame.h"
#include "render/paint_reference.h"
#include "render/pose.h"
#include "render/rig.h"
#include "render/snapshot.h"
#include "synthetic_model.h"

namespace {

// The two sides the tick uses most: twice a 264-pixel pet, and the 840 cap.
constexpr int sides[] = {528, 840};

enum Pose { idle, walking, jumping, somersault, sleeping };
const char* const poseNames[] = {"idle", "walking", "jump", "somersault", "sleeping"};

void frameBench(benchmark::State& state) {
  const auto species = static_cast<size_t>(state.range(0));
  const auto size = state.range(1);
  const auto pose = static_cast<Pose>(state.range(2));
  auto pet = newPet(std::string(petIds[species]));
  pet->Suit = 6;  // the astronaut: the most parts and the glass helmet
  const double t = 12.3;
  if (pose == walking) pet->walking = true;
  if (pose == jumping || pose == somersault) {
    pet->action = pose == jumping ? 1 : 4;
    pet->started = t - 0.4 * moveDurations[static_cast<size_t>(pet->action)];
  }
  if (pose == sleeping) pet->Sleep = true;
  for (auto _ : state) {
    frame(*pet, size, size * 2 / 3, t);
    benchmark::DoNotOptimize(frameBuffer[0]);
  }
  state.SetLabel(std::string(petIds[species]) + " " + poseNames[pose]);
}

void frameArguments(benchmark::internal::Benchmark* b) {
  for (int species = 0; species < 3; ++species)
    for (int size : sides)
      for (int pose = idle; pose <= sleeping; ++pose) b->Args({species, size, pose});
}
BENCHMARK(frameBench)->Apply(frameArguments)->Unit(benchmark::kMicrosecond);

template <auto Paint>
void paintBench(benchmark::State& state) {
  static const SyntheticModel model = syntheticModel();
  const auto size = static_cast<int32_t>(state.range(0));
  static std::vector<uint8_t> pixels(1024 * 1024 * 4);
  for (auto _ : state) {
    std::fill_n(pixels.begin(), static_cast<size_t>(size) * size * 4, 0);
    Paint(model.mesh.data(), model.draws.data(), model.entries(), pixels.data(), size, size * 2 / 3,
          size / 2, size / 2);
    benchmark::DoNotOptimize(pixels.data());
  }
}
BENCHMARK(paintBench<&paint>)->Name("paint")->Arg(528)->Arg(840)->Unit(benchmark::kMicrosecond);
BENCHMARK(paintBench<&paintReference>)
    ->Name("paintReference")
    ->Arg(528)
    ->Arg(840)
    ->Unit(benchmark::kMicrosecond);

// paint and paintReference on the real draw list of a species in its astronaut outfit,
// standing idle: the heaviest model, with the glass helmet.
struct ModelScene {
  std::vector<float> draws;
  int32_t entries, cx, cy;
};

ModelScene astronautScene(size_t species, int32_t size) {
  auto pet = newPet(std::string(petIds[species]));
  pet->Suit = 6;
  const double t = 12.3;
  const ::Pose p = pose(*pet, size, size * 2 / 3, t);
  const int64_t entries = poseModel(*pet, p, t);
  ModelScene scene{{drawList, drawList + entries * drawEntryFloats}, static_cast<int32_t>(entries),
                   static_cast<int32_t>(p.cx), static_cast<int32_t>(p.cy)};
  return scene;
}

template <auto Paint>
void modelBench(benchmark::State& state) {
  const auto species = static_cast<size_t>(state.range(0));
  const auto size = static_cast<int32_t>(state.range(1));
  const ModelScene scene = astronautScene(species, size);
  static std::vector<uint8_t> pixels(1024 * 1024 * 4);
  for (auto _ : state) {
    std::fill_n(pixels.begin(), static_cast<size_t>(size) * size * 4, 0);
    Paint(rig.Mesh.data(), scene.draws.data(), scene.entries, pixels.data(), size, size * 2 / 3,
          scene.cx, scene.cy);
    benchmark::DoNotOptimize(pixels.data());
  }
  state.SetLabel(std::string(petIds[species]) + " astronaut");
}

void modelArguments(benchmark::internal::Benchmark* b) {
  for (int species = 0; species < 3; ++species)
    for (int size : sides) b->Args({species, size});
}
BENCHMARK(modelBench<&paint>)->Name("paintModel")->Apply(modelArguments)->Unit(benchmark::kMicrosecond);
BENCHMARK(modelBench<&paintReference>)
    ->Name("paintReferenceModel")
    ->Apply(modelArguments)
    ->Unit(benchmark::kMicrosecond);

void blitBench(benchmark::State& state) {
  // A 512-pixel sheet shown slightly turned, as during a shake.
  std::vector<uint8_t> sheet(512 * 512 * 4, 200);
  const int32_t size = 528, span = 352;
  const float theta = 0.15f;
  static std::vector<uint8_t> pixels(1024 * 1024 * 4);
  for (auto _ : state) {
    std::fill_n(pixels.begin(), static_cast<size_t>(size) * size * 4, 0);
    blit(sheet.data(), 512, 0, pixels.data(), size, span, size / 2, size / 2, std::cos(theta),
         std::sin(theta), -std::sin(theta), std::cos(theta));
    benchmark::DoNotOptimize(pixels.data());
  }
}
BENCHMARK(blitBench)->Name("blit")->Unit(benchmark::kMicrosecond);

// The shell's 2 x 2 shrink of a frame into a window bitmap: a pet of the default size
// (frame 528, image 264) and the largest (frame 840 for an image of 480).
void shrinkBench(benchmark::State& state) {
  const auto src = static_cast<int32_t>(state.range(0)), side = static_cast<int32_t>(state.range(1));
  std::vector<uint8_t> pixels(static_cast<size_t>(src) * src * 4);
  for (size_t i = 0; i < pixels.size(); ++i) pixels[i] = static_cast<uint8_t>(i * 37 >> 3);
  const int32_t width = std::max(side, 300), height = side + 128;
  std::vector<uint8_t> bitmap(static_cast<size_t>(width) * height * 4);
  for (auto _ : state) {
    shrink(pixels.data(), src, side, bitmap.data(), width, (width - side) / 2, (height - side) / 2);
    benchmark::DoNotOptimize(bitmap.data());
  }
}
BENCHMARK(shrinkBench)->Name("shrink")->Args({528, 264})->Args({840, 480})->Unit(benchmark::kMicrosecond);

// The preview: the 27 pictures (every species in every outfit), each rendered at 512 and
// written as a PNG file, as --preview does.
void previewBench(benchmark::State& state) {
  namespace fs = std::filesystem;
  const fs::path dir = fs::temp_directory_path() / "tovi-preview-bench";
  fs::create_directories(dir);
  for (auto _ : state) {
    for (size_t i = 0; i < petIds.size(); ++i)
      for (int64_t j = 0; j < 9; ++j) {
        auto pet = newPet(std::string(petIds[i]));
        pet->Suit = j;
        if (auto error = snapshot(*pet, dir / (std::to_string(i) + std::to_string(j) + ".png")))
          state.SkipWithError(error->c_str());
      }
  }
  std::error_code ec;
  fs::remove_all(dir, ec);
}
BENCHMARK(previewBench)->Name("preview")->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  // frame draws from the embedded rig, decoded once as at start-up.
  if (auto error = loadRig()) {
    std::fprintf(stderr, "%s\n", error->c_str());
    return 1;
  }
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
