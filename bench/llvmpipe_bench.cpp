// paint beside Mesa's llvmpipe (through OSMesa, on one thread) drawing the same
// triangles: the astronaut's draw list at the frame sides the desktop uses, depth
// tested, with each vertex's lit colour. llvmpipe gets the vertices already
// transformed and lit (by paint's own vertex stage, outside the timed loop), so it does
// the triangle work only; paint's figure includes its vertex stage.
#include <GL/osmesa.h>
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "main/catalogue.h"
#include "main/pet.h"
#include "native/tovi.h"
#include "render/frame.h"
#include "render/pose.h"
#include "render/raster.h"
#include "render/rig.h"

namespace {

struct Triangles {
  std::vector<float> corners;     // x, y, depth per corner, three corners per triangle
  std::vector<uint8_t> colours;   // red, green, blue, alpha per corner
  std::vector<float> draws;       // the draw list, for paint
  int32_t entries = 0, cx = 0, cy = 0;
};

uint8_t channel(float f) { return static_cast<uint8_t>(std::min(255.0f, std::max(0.0f, f))); }

// The draw list of mint in the astronaut outfit, idle, and its triangles on screen.
Triangles astronaut(int32_t size) {
  auto pet = newPet("mint");
  pet->Suit = 6;
  const double t = 12.3;
  const ::Pose p = pose(*pet, size, size * 2 / 3, t);
  Triangles out;
  out.entries = static_cast<int32_t>(poseModel(*pet, p, t));
  out.draws.assign(drawList, drawList + out.entries * drawEntryFloats);
  out.cx = static_cast<int32_t>(p.cx);
  out.cy = static_cast<int32_t>(p.cy);
  static raster::VertexTable table;
  const float s = static_cast<float>(size * 2 / 3) * 0.25f;
  for (int32_t e = 0; e < out.entries; ++e) {
    const float* entry = out.draws.data() + e * drawEntryFloats;
    const float* block = rig.Mesh.data() + static_cast<int32_t>(entry[0]);
    const auto nv = static_cast<int32_t>(block[0]), ni = static_cast<int32_t>(block[1]);
    const auto colour = static_cast<int32_t>(entry[1]);
    const raster::Transform tr = raster::transformOf(entry + 3, s, static_cast<float>(out.cx),
                                                     static_cast<float>(out.cy));
    raster::lightBlock(tr, block + 2, nv, table);
    const float* index = block + 2 + nv * raster::vertexFloats;
    for (int32_t k = 0; k < ni / 3 * 3; ++k) {
      const auto i = static_cast<int32_t>(index[k]);
      out.corners.insert(out.corners.end(), {table.point[2 * i], table.point[2 * i + 1], table.depth[i]});
      const float sh = table.shade[i], gl = table.glow[i];
      out.colours.insert(out.colours.end(),
                         {channel(sh * static_cast<float>(colour >> 16) + gl),
                          channel(sh * static_cast<float>((colour >> 8) & 0xFF) + gl),
                          channel(sh * static_cast<float>(colour & 0xFF) + gl), 255});
    }
  }
  return out;
}

void llvmpipe(benchmark::State& state) {
  const auto size = static_cast<int32_t>(state.range(0));
  const Triangles tri = astronaut(size);
  OSMesaContext context = OSMesaCreateContextExt(OSMESA_RGBA, 24, 0, 0, nullptr);
  if (!context) return state.SkipWithError("no OSMesa context");
  std::vector<uint8_t> pixels(static_cast<size_t>(size) * size * 4);
  if (!OSMesaMakeCurrent(context, pixels.data(), GL_UNSIGNED_BYTE, size, size)) {
    OSMesaDestroyContext(context);
    return state.SkipWithError("OSMesaMakeCurrent failed");
  }
  glViewport(0, 0, size, size);
  glMatrixMode(GL_PROJECTION);
  glLoadIdentity();
  // Screen pixels, y down. An orthographic view looks down -z, so paint's larger depth
  // (nearer) comes out as the smaller window depth that GL_LESS keeps.
  glOrtho(0, size, size, 0, -64, 64);
  glMatrixMode(GL_MODELVIEW);
  glLoadIdentity();
  glEnable(GL_DEPTH_TEST);
  glDepthFunc(GL_LESS);
  glClearDepth(1.0);
  glEnable(GL_CULL_FACE);  // paint's front faces are counter-clockwise here too
  glShadeModel(GL_SMOOTH);
  glEnableClientState(GL_VERTEX_ARRAY);
  glEnableClientState(GL_COLOR_ARRAY);
  glVertexPointer(3, GL_FLOAT, 0, tri.corners.data());
  glColorPointer(4, GL_UNSIGNED_BYTE, 0, tri.colours.data());
  const auto count = static_cast<GLsizei>(tri.corners.size() / 3);
  for (auto _ : state) {
    glClearColor(0, 0, 0, 0);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    glDrawArrays(GL_TRIANGLES, 0, count);
    glFinish();
    benchmark::DoNotOptimize(pixels.data());
  }
  int64_t drawn = 0;
  for (size_t i = 3; i < pixels.size(); i += 4) drawn += pixels[i] != 0;
  state.SetLabel(std::to_string(count / 3) + " triangles, " + std::to_string(drawn) + " pixels");
  OSMesaDestroyContext(context);
}
BENCHMARK(llvmpipe)->Arg(528)->Arg(840)->Unit(benchmark::kMicrosecond);

// paint on the same draw list, clearing its frame each time as llvmpipe clears its own.
void paintSame(benchmark::State& state) {
  const auto size = static_cast<int32_t>(state.range(0));
  const Triangles tri = astronaut(size);
  std::vector<uint8_t> pixels(static_cast<size_t>(size) * size * 4);
  for (auto _ : state) {
    std::fill(pixels.begin(), pixels.end(), 0);
    paint(rig.Mesh.data(), tri.draws.data(), tri.entries, pixels.data(), size, size * 2 / 3,
          tri.cx, tri.cy);
    benchmark::DoNotOptimize(pixels.data());
  }
  int64_t drawn = 0;
  for (size_t i = 3; i < pixels.size(); i += 4) drawn += pixels[i] != 0;
  state.SetLabel(std::to_string(tri.corners.size() / 9) + " triangles, " + std::to_string(drawn) +
                 " pixels");
}
BENCHMARK(paintSame)->Name("paint")->Arg(528)->Arg(840)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
  // One llvmpipe thread, like paint; set before the first context is made.
  setenv("LP_NUM_THREADS", "0", 1);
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
