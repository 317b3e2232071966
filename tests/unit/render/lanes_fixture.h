// The lane sets of the vertex and triangle stages that this processor runs, for tests
// that check each of them against the same expected bits.
#pragma once

#include <gtest/gtest.h>

#include <vector>

#include "render/raster.h"

inline std::vector<raster::Lanes> runnableLanes() {
  std::vector<raster::Lanes> sets;
  for (raster::Lanes set :
       {raster::Lanes::four, raster::Lanes::eight, raster::Lanes::eightAvx512})
    if (set <= raster::fastestLanes()) sets.push_back(set);
  return sets;
}

inline const char* lanesName(raster::Lanes set) {
  switch (set) {
    case raster::Lanes::eightAvx512: return "eight lanes, AVX-512 encodings";
    case raster::Lanes::eight: return "eight lanes";
    case raster::Lanes::four: break;
  }
  return "four lanes";
}

// Runs `check` with `raster::lanes` set to each lane set the processor runs, in turn,
// and puts the set paint used before back afterwards.
template <typename Check>
void eachLaneSet(Check check) {
  const raster::Lanes before = raster::lanes;
  for (raster::Lanes set : runnableLanes()) {
    SCOPED_TRACE(lanesName(set));
    raster::lanes = set;
    check();
    raster::lanes = before;
  }
}
