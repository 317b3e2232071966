#include "render/frame.h"

#include <cmath>

#include "main/pet.h"
#include "render/atlas.h"
#include "render/pose.h"
#include "render/raster.h"
#include "render/rig.h"

uint8_t frameBuffer[1024 * 1024 * 4];
Matrix worldMatrices[maxPosedNodes];
float drawList[maxDrawEntries * drawEntryFloats];
FrameTargets frameTargets;

namespace {

// frameBuffer is 0 everywhere outside `drawn`, a box of a frame of side `drawnSide`: all
// that the last frame may have drawn. A model fills a fraction of its square, so
// clearing only that box spares most of the buffer.
raster::Box drawn;
int64_t drawnSide = 0;

void clearDrawn() {
  raster::clearBox(frameBuffer, 4, drawnSide, drawn);
  drawn = raster::Box{};
}

// A picture pet: the cell of its sheet, turned by the edge and the roll, narrowed by the
// spin and stretched, through blit's inverse transform.
void drawSprite(const Atlas& pic, const Pose& p, int64_t size, int64_t span) {
  const double theta = p.edge + p.roll;
  const double hw = std::cos(p.spin) * p.width;
  if (std::abs(hw) < 0.025) return;  // edge-on in a mid-air turn: nothing to see
  const double c = std::cos(theta), s = std::sin(theta);
  frameTargets.blit(pic.data.data(), static_cast<int32_t>(pic.side), static_cast<int32_t>(p.cell),
                    frameBuffer, static_cast<int32_t>(size), static_cast<int32_t>(span),
                    static_cast<int32_t>(p.cx), static_cast<int32_t>(p.cy), static_cast<float>(c / hw),
                    static_cast<float>(s / hw), static_cast<float>(-s / p.height),
                    static_cast<float>(c / p.height));
}

}  // namespace

void frame(const Pet& pet, int64_t size, int64_t span, double t) {
  if (size < 1 || size > 1024) return;
  // The first size * size * 4 bytes are 0 from here on.
  clearDrawn();
  drawnSide = size;
  const auto last = static_cast<int32_t>(size - 1);
  const raster::Box whole{0, last, 0, last};
  const Pose p = pose(pet, size, span, t);
  if (pet.pic) {
    drawn = whole;
    return drawSprite(*pet.pic, p, size, span);
  }
  const int64_t entries = poseModel(pet, p, t);
  if (entries < 0) return;
  frameTargets.paint(rig.Mesh.data(), drawList, static_cast<int32_t>(entries), frameBuffer,
                     static_cast<int32_t>(size), static_cast<int32_t>(span), static_cast<int32_t>(p.cx),
                     static_cast<int32_t>(p.cy));
  // Only the renderer's own paint says where it drew; one put in its place may have
  // drawn anywhere in the frame.
  drawn = frameTargets.paint == &::paint ? raster::paintedBox() : whole;
}
