/*
 * Carries a level from waiting, through StartGame, to its result. OnAwake hides the end-of-level
 * objects and turns the touch pad off; StartGame turns it on, raises OnGameStart, resumes the
 * timer and logs the start. Result closes the level and branches to Victory or GameOver, which
 * show their panel and log the outcome. The stored win count ties levels together: it is read in
 * OnAwake, then raised and saved in Victory.
 */
#include "flow/game_controller.h"

#include <limits>

#include "engine/core/random.h"
#include "engine/core/world_local.h"
#include "engine/prefs/prefs.h"
#include "foundation/player_prefs_key.h"
#include "services/korven_analytics.h"
#include "utilities/extentions.h"
#include "utilities/readonly.h"
#include "utilities/timer.h"

namespace KORVEN {
namespace {

// Holds the observer outside the controller object. It may be empty, which Result checks before
// calling.
GameController::ResultObserver& ResultWatcher() {
    static engine::WorldLocal<GameController::ResultObserver> observer;
    return *observer;
}

// Like Play and Stop below, accepts an unset reference and then does nothing, so scene fields may
// be left empty.
void SetActive(const engine::Ref<engine::GameObject>& object, bool active) {
    if (engine::GameObject* o = object.get()) o->SetActive(active);
}

void Play(const engine::Ref<engine::AudioSource>& source) {
    if (engine::AudioSource* s = source.get()) s->Play();
}

void Stop(const engine::Ref<engine::AudioSource>& source) {
    if (engine::AudioSource* s = source.get()) s->Stop();
}

// A missing analytics object is logged as an error and returned as null; the three event methods
// then skip their event and play goes on.
KorvenAnalytics* Analytics() {
    KorvenAnalytics* analytics = KorvenAnalytics::instance->get();
    if (!analytics) engine::Log::Error("GameController: there is no analytics object in the scene.");
    return analytics;
}

}  // namespace

void GameController::SetResultObserver(ResultObserver observer) { ResultWatcher() = std::move(observer); }

void GameController::OnAwake() {
    SetActive(_retry, false);
    SetActive(_continue, false);
    SetActive(_tap_Tap, false);
    if (engine::Image* pad = _touchPad.get()) pad->SetEnabled(false);
    Play(_backGroundSound);
    Singleton<GameController>::OnAwake();
    _gamePlayCount = engine::PlayerPrefs::GetInt(PlayerPrefsKey::GAMEPLAY_COUNT, 0);
    // The label is one above the stored count: 0 shows LEVEL 1. The sum is made in long long
    // because the count may stand at int's maximum.
    if (engine::Label* label = _levelText.get()) label->SetText("LEVEL " + std::to_string(static_cast<long long>(_gamePlayCount) + 1));
}

void GameController::StartGame() {
    if (engine::Image* pad = _touchPad.get()) pad->SetEnabled(true);
    OnGameStart.Invoke();
    if (Timer* timer = Timer::Instance()) timer->ResumeTimer();
    LevelStartEvent(_gamePlayCount);
}

void GameController::Result(bool isWin) {
    Stop(_backGroundSound);
    SetActive(_tap_Tap, false);
    // The two steps above run on repeated calls too; everything below needs _isGameOver to be
    // unset.
    if (_isGameOver) return;
    // Set before the observer and the panels run, so a Result call made from inside them returns
    // early and cannot produce a second outcome.
    _isGameOver = true;
    if (Timer* timer = Timer::Instance()) timer->PauseTimer();
    if (ResultWatcher()) ResultWatcher()(isWin);
    if (isWin) Victory();
    else GameOver();
}

void GameController::Victory() {
    SetActive(_continue, true);
    // Starts with no delay and repeats every 2.5 seconds. The text is the name under which
    // Describe registers the method, so rename both together.
    InvokeRepeating("PlayConfettiSound", 0.0f, 2.5f);
    Play(_win_LoseSound);
    _isPlayerWin = true;
    // Saturate: the count only grows, and overflow would be undefined.
    if (_gamePlayCount < std::numeric_limits<int>::max()) _gamePlayCount += 1;
    engine::PlayerPrefs::SetInt(PlayerPrefsKey::GAMEPLAY_COUNT, _gamePlayCount);
    Extentions::Show(_victoryPanel.get());
    LevelCompleteEvent(_gamePlayCount);
}

void GameController::GameOver() {
    SetActive(_retry, true);
    _isPlayerDead = true;
    // Win and loss share this source: the losing clip is put in before Play here, while Victory
    // plays the clip already set.
    if (engine::AudioSource* s = _win_LoseSound.get()) {
        s->SetClip(_LoseClip.get());
        s->Play();
    }
    Extentions::Show(_gameOverPanel.get());
    LevelFailedEvent(_gamePlayCount);
}

void GameController::PlayFightingSound() {
    engine::AudioSource* source = _fightingSound.get();
    // Calls made while a clip is still sounding are ignored, so repeated calls do not cut it off.
    if (!source || source->isPlaying()) return;
    // Checked before the random draw, since an empty list has no valid index.
    if (_fightingClips.empty()) {
        engine::Log::Error("GameController: _fightingClips is empty; there is no fighting sound to play.");
        return;
    }
    int index = engine::Random::Range(0, static_cast<int>(_fightingClips.size()));
    source->SetClip(_fightingClips[static_cast<std::size_t>(index)].get());
    source->Play();
}

void GameController::PlayConfettiSound() { Play(_confettiBlastSound); }

void GameController::LevelStartEvent(int levelCount) {
    if (KorvenAnalytics* a = Analytics()) a->LogLevelStartedEvent(levelCount);
}
void GameController::LevelCompleteEvent(int levelCount) {
    if (KorvenAnalytics* a = Analytics()) a->LogLevelCompleteEvent(levelCount);
}
void GameController::LevelFailedEvent(int levelCount) {
    if (KorvenAnalytics* a = Analytics()) a->LogLevelFailedEvent(levelCount);
}

void GameController::Describe(engine::TypeBuilder<GameController>& t) {
    DescribeSingleton(t);
    t.Field("_isGameOver", &GameController::_isGameOver)
        .With<Readonly>()
        .Field("_gamePlayCount", &GameController::_gamePlayCount)
        .With<Readonly>()
        .Field("_levelText", &GameController::_levelText)
        .Field("_victoryPanel", &GameController::_victoryPanel)
        .Field("_gameOverPanel", &GameController::_gameOverPanel)
        .Field("_atackRange", &GameController::_atackRange)
        .Field("_allBoss", &GameController::_allBoss)
        .Field("_touchPad", &GameController::_touchPad)
        .Field("_retry", &GameController::_retry)
        .Field("_continue", &GameController::_continue)
        .Field("_positiveSound", &GameController::_positiveSound)
        .Field("_negativeSound", &GameController::_negativeSound)
        .Field("_actionSceneSound", &GameController::_actionSceneSound)
        .Field("_backGroundSound", &GameController::_backGroundSound)
        .Field("_confettiBlastSound", &GameController::_confettiBlastSound)
        .Field("_fightingSound", &GameController::_fightingSound)
        .Field("_bossDeathSound", &GameController::_bossDeathSound)
        .Field("_win_LoseSound", &GameController::_win_LoseSound)
        .Field("_kickSound", &GameController::_kickSound)
        .Field("_LoseClip", &GameController::_LoseClip)
        .Field("_fightingClips", &GameController::_fightingClips)
        .Field("_tap_Tap", &GameController::_tap_Tap)
        .Method("StartGame", &GameController::StartGame)
        .Method("Result", &GameController::Result)
        .Method("PlayFightingSound", &GameController::PlayFightingSound)
        .Method("PlayConfettiSound", &GameController::PlayConfettiSound);
}

}  // namespace KORVEN
