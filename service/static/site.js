// Small comforts on top of plain forms: the pairing countdown, the page's anchor kept
// across sign-in, and no second submission of a form.
"use strict";

document.addEventListener("DOMContentLoaded", () => {
  for (const field of document.querySelectorAll('input[name="hash"]')) {
    field.value = location.hash;
  }

  for (const form of document.querySelectorAll("form[data-once]")) {
    form.addEventListener("submit", () => {
      for (const button of form.querySelectorAll("button")) button.disabled = true;
    });
  }

  // The service sends the seconds left, not a time of day, as the computer's clock may
  // be off. performance.now() counts from the start of this page's navigation, before
  // the service counted, so the countdown ends no later than the code.
  for (const clock of document.querySelectorAll("[data-left]")) {
    const end = Number(clock.dataset.left) * 1000;
    const approve = document.getElementById("approve");
    const tick = () => {
      const left = Math.max(0, Math.round((end - performance.now()) / 1000));
      if (left === 0) {
        clock.textContent = "配对码已过期，请在桌面宠物的菜单里重新连接。";
        if (approve) approve.disabled = true;
        return;
      }
      const minutes = Math.floor(left / 60);
      const seconds = String(left % 60).padStart(2, "0");
      clock.textContent = `配对码还有 ${minutes}:${seconds} 有效`;
      setTimeout(tick, 1000);
    };
    tick();
  }
});
