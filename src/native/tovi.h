/* The one flat interface between the portable core and the native desktop shell.
 *
 * Only 32-bit integers, 32-bit floats, raw pointers and NUL-terminated UTF-8 strings
 * cross it. Strings passed into the shell are borrowed for the duration of the call.
 * Memory handed out by the shell (toviRead, toviHTTPS) comes from the C heap and is
 * released by the core with free() once it has copied it.
 *
 * Every operation except toviHTTPS and free is called on the UI thread only. The
 * callbacks arrive on the UI thread, from inside toviRun. */
#ifndef TOVI_NATIVE_TOVI_H
#define TOVI_NATIVE_TOVI_H

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

/* ---- Operations the shell implements ------------------------------------------ */

/* Single-instance lock; `unused` is always 0. Ends the process with status 0 when
 * another instance holds the lock. */
void toviLock(int32_t unused);

/* Writes the work area's width and height in pixels. */
void toviScreen(int32_t* width, int32_t* height);

/* Runs the message loop on this thread until toviStop or a closed window, then tears
 * every window and GDI object down before returning. */
void toviRun(void);

/* Ends the message loop at its next turn. */
void toviStop(void);

/* Presents a frame for `slot`: `pixels` is a `src` x `src` premultiplied BGRA square,
 * shrunk to `side` x `side` and centred on the pet's `size` square at x, y (work-area
 * coordinates), with the speech bubble `text` above the pet, or below it when `below`. */
void toviShow(int32_t slot, int32_t x, int32_t y, int32_t size, int32_t side, int32_t src,
              int32_t topmost, const uint8_t* pixels, const char* text, int32_t below);

/* Destroys the window of `slot` and its bitmap, if it has one. */
void toviHide(int32_t slot);

/* Brings the window of `slot`, if it has one, in front of the other windows of its
 * band (kept on top or not) without activating it. */
void toviRaise(int32_t slot);

/* Adds one item to the menu being built: `sub` nests it one level, `id` is its
 * 1-based position in the core's menu list, `state` its kind and checked flags. */
void toviEntry(const char* label, int32_t sub, int32_t id, int32_t state);

/* Shows the menu built so far at the cursor; calls toviPick before returning when an
 * item was chosen. */
void toviMenu(int32_t slot);

/* Opens a link or a file with the system's "open" verb. */
void toviOpen(const char* url);

/* Stores the account token; the empty string deletes the stored token. */
void toviSave(const char* token);

/* The stored account token as a NUL-terminated heap copy, or NULL. */
char* toviRead(void);

/* Captures the pet windows into `dir` (reserved; does nothing in this edition). */
void toviCapture(const char* dir);

/* One HTTPS exchange: GET when `body` is empty, else POST. Returns the HTTP status
 * (200 only with the whole body in *response, a heap block of *length bytes, at most
 * `limit`), or 0 when the exchange failed. Called from background threads. */
int32_t toviHTTPS(const char* url, const char* token, const char* body, int32_t limit,
                  char** response, int32_t* length);

/* ---- Native drawing, implemented by the renderer -------------------------------- */

/* Rasterises `entries` draw records of 15 floats each over the rig geometry `mesh`
 * into the `size` x `size` image `pixels`; `span` is the reference length and
 * (cx, cy) the model origin in the image. */
void paint(const float* mesh, const float* draws, int32_t entries, uint8_t* pixels,
           int32_t size, int32_t span, int32_t cx, int32_t cy);

/* Draws sprite `cell` (0 to 3) of a premultiplied BGRA sheet `sheetWidth` pixels wide
 * into `pixels`, centred at (cx, cy) and `span` pixels across, through the inverse
 * 2 x 2 transform (a, b; c, d). */
void blit(const uint8_t* sheet, int32_t sheetWidth, int32_t cell, uint8_t* pixels,
          int32_t size, int32_t span, int32_t cx, int32_t cy, float a, float b, float c,
          float d);

/* ---- Callbacks the core implements ------------------------------------------- */

/* Once per 38 ms timer message, after that tick's kind-7 events. */
void toviTick(void);

/* Pointer input for the window of `slot`; kinds 1 to 7 (see tovi_event_kind). */
void toviEvent(int32_t slot, int32_t kind, int32_t a, int32_t b);

/* A popup-menu item was chosen; called from inside toviMenu after the menu closed. */
void toviPick(int32_t id);

/* Event kinds of toviEvent. */
enum tovi_event_kind {
  TOVI_PRESS = 1,        /* left button pressed; capture taken just before   */
  TOVI_DRAG = 2,         /* pointer moved while the window holds the capture */
  TOVI_RELEASE = 3,      /* left button released; capture released after     */
  TOVI_WHEEL = 4,        /* a = signed wheel delta, b = 0                    */
  TOVI_RIGHT = 5,        /* right button released                            */
  TOVI_CAPTURE_LOST = 6, /* a = b = 0                                        */
  TOVI_GAZE = 7          /* timer tick, for every slot with a window         */
};

#ifdef __cplusplus
}
#endif

#endif
