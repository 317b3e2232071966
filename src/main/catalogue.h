// The built-in catalogue: species, outfits and actions. Fixed at build time.
#pragma once

#include <array>
#include <string_view>

inline constexpr std::array<std::string_view, 3> petIds = {"toast", "mochi", "mint"};
inline constexpr std::array<std::string_view, 3> petTitles = {
    "吐司 · 柯基", "糯米 · 垂耳兔", "薄荷 · 小狸猫"};

inline constexpr std::array<std::string_view, 9> suitNames = {
    "原造型", "水手服", "小雨衣", "燕尾服", "草莓装", "魔法师", "宇航员", "小蜜蜂", "针织衫"};

// Position = action number; action 0 is "no action".
inline constexpr std::array<std::string_view, 9> moveNames = {
    "", "跳跃", "压扁回弹", "摇一摇", "翻跟头", "招牌姿势", "扭扭舞", "鞠躬", "空中转身"};
inline constexpr std::array<std::string_view, 9> movePhrases = {
    "",
    "我跳得高不高？",
    "软乎乎的！",
    "陪你晃一晃～",
    "翻个跟头！",
    "看我的拿手好戏！",
    "一起跳支舞吧！",
    "谢谢你来陪我。",
    "转个圈，再见面！"};
inline constexpr std::array<double, 9> moveDurations = {1.0,  0.82, 0.82, 0.82, 0.82,
                                                        1.3,  1.55, 1.1,  1.1};
