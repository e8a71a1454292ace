// One level run from its start to its outcome: shows the level number, wakes everything
// subscribed to the start event, decides the outcome once, shows its panel, counts won
// levels and reports to analytics. Also owns the game's shared sounds and two tables the
// combat code reads.
#pragma once

#include <vector>

#include "engine/audio/audio_source.h"
#include "engine/core/static_event.h"
#include "engine/ui/image.h"
#include "engine/ui/label.h"
#include "utilities/singleton.h"

namespace KORVEN {

class GameController : public Singleton<GameController> {
public:
    /// The start event; class-wide, it outlives scene reloads.
    static inline engine::StaticEvent<> OnGameStart;

    bool _isGameOver = false;
    int _gamePlayCount = 0;
    engine::Ref<engine::Label> _levelText;
    engine::Ref<engine::GameObject> _victoryPanel;
    engine::Ref<engine::GameObject> _gameOverPanel;
    std::vector<float> _atackRange;
    std::vector<engine::Ref<engine::GameObject>> _allBoss;
    engine::Ref<engine::Image> _touchPad;
    engine::Ref<engine::GameObject> _retry;
    engine::Ref<engine::GameObject> _continue;
    engine::Ref<engine::AudioSource> _positiveSound;
    engine::Ref<engine::AudioSource> _negativeSound;
    engine::Ref<engine::AudioSource> _actionSceneSound;
    engine::Ref<engine::AudioSource> _backGroundSound;
    engine::Ref<engine::AudioSource> _confettiBlastSound;
    engine::Ref<engine::AudioSource> _fightingSound;
    engine::Ref<engine::AudioSource> _bossDeathSound;
    engine::Ref<engine::AudioSource> _win_LoseSound;
    engine::Ref<engine::AudioSource> _kickSound;
    engine::Ref<engine::AudioClip> _LoseClip;
    std::vector<engine::Ref<engine::AudioClip>> _fightingClips;
    engine::Ref<engine::GameObject> _tap_Tap;
    bool _isPlayerWin = false;
    bool _isPlayerDead = false;

    void StartGame();
    void Result(bool isWin);
    void Victory();
    void GameOver();
    void PlayFightingSound();

    /// Observes each decided outcome (the simulator's trace and its run reports).
    using ResultObserver = std::function<void(bool isWin)>;
    static void SetResultObserver(ResultObserver observer);

    static void Describe(engine::TypeBuilder<GameController>& t);

protected:
    void OnAwake() override;

private:
    void PlayConfettiSound();
    void LevelStartEvent(int levelCount);
    void LevelCompleteEvent(int levelCount);
    void LevelFailedEvent(int levelCount);
};

}  // namespace KORVEN
