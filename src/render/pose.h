// The pose of one frame: a closed-form function of the pet's state and the time, so any
// frame can be drawn at any moment and nothing carries over between frames.
#pragma once

#include <cstdint>

struct Pet;

// The whole-body pose, in double precision.
struct Pose {
  int64_t action = 0;  // the action played, 0 when none is running
  double k = 0;        // progress of the action, 0 to 1
  double S = 0;        // envelope: sin(pi k) during an action, rising to 1 and back
  double L = 0;        // beat: sin(4 pi k), two periods over an action
  double walk = 0;     // sin(9 t) while patrolling
  double lift = 0;     // toward the head, in units of span
  double shift = 0;    // along the pet's own x axis, in units of span
  double roll = 0;     // about the view axis, clockwise on screen
  double spin = 0;     // about the pet's vertical axis
  double width = 1;    // horizontal stretch
  double height = 1;   // vertical stretch
  int64_t cell = 0;    // sprite sheet quadrant of a picture pet
  double edge = 0;     // e: the turn for the screen edge the pet walks on
  int64_t cx = 0, cy = 0;  // frame pixel of the pet's centre
};

// The action envelope: 0 without an action, else sin(pi k).
double wave(int64_t a, double k);

Pose pose(const Pet& pet, int64_t size, int64_t span, double t);

// Poses the pet's rig model into worldMatrices and drawList; returns the number of draw
// entries, or -1 when the rig holds no model for it.
int64_t poseModel(const Pet& pet, const Pose& p, double t);
