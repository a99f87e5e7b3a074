// Player progress: how long the player spends on each step of the game (one step per level, and a
// one-time "GameStart"), reported to the tracker's updatePlayerProgress endpoint.
//
// A step runs while the game plays it; its clock stops while the application is paused or has lost
// focus. A stopped step is finished: it is merged with the finished steps of the same name and result
// (their runs and seconds add up), stored, and sent. A send is retried every 10 s of real time until
// the tracker has taken it; steps finished while a send is in flight wait beside it and go out one
// fixed step after a delivery.
//
// Nothing finished is lost to a crash: the stored "gmPlayerProgress" always holds every finished step
// not yet delivered (those waiting beside a send included), written before the request that carries
// them leaves, and a delivery removes only what it carried. With persistent progress the running
// steps are stored too (banked at each pause, rewritten when one of them finishes), so a restart
// resumes them with their seconds.
//
// Stored forms (kept in the preference store of earlier versions, so they do not change):
//   "gmPlayerProgress"             {"m_keys":["L0031"],"m_values":[{"stepName":"L003","stepCount":2,
//                                   "stepDuration":95,"status":1}]}
//   "gmNonFinalizedPlayerProgress" the same form, keyed by bare step names (persistent mode only)
//   "gmProgressGameStart"          1 once "GameStart" has been stopped
//   "gmProgressLevel"              the client's own level counter, from 1
//
// Frame-loop thread only. One instance, made by the facade's constructor.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "gm/log/VelLog.h"
#include "gm/reporting/PlayerProgress.h"
#include "gm/utils/SerializableDictionary.h"
#include "platform/core/Event.h"
#include "platform/routine/Routine.h"

namespace ZintarGM {

class VelGmPlayerProgress {
 public:
  using PlayerProgress = Models::PlayerProgress;
  using ProgressDictionary = ZintarUtils::SerializableDictionary<std::string, PlayerProgress>;

  // What a send carries.
  struct PlayerProgressCollection {
    std::vector<PlayerProgress> ProgressList;

    template <class F>
    static void Fields(F& fields) {
      fields("ProgressList", &PlayerProgressCollection::ProgressList);
    }
  };

  static constexpr const char* PlayerProgressKey = "gmPlayerProgress";
  static constexpr const char* NonFinalizedPlayerProgressKey = "gmNonFinalizedPlayerProgress";
  static constexpr const char* SendCoroutineKey = "gmSendProgress";
  static constexpr const char* RetryCoroutineKey = "gmRetrySendProgress";
  static constexpr const char* GameStartKey = "gmProgressGameStart";
  static constexpr const char* ProgressLevel = "gmProgressLevel";
  static constexpr float RetryInterval = 10.0f;
  static constexpr double kRequestTimeoutSeconds = 30;
  static constexpr const char* kGameStartStep = "GameStart";

  explicit VelGmPlayerProgress(bool persistentProgressEnabled);
  ~VelGmPlayerProgress();
  VelGmPlayerProgress(const VelGmPlayerProgress&) = delete;
  VelGmPlayerProgress& operator=(const VelGmPlayerProgress&) = delete;

  // The operations without a level use the client's own counter ("gmProgressLevel").
  void StartProgress();
  void StartProgress(int level);
  void PauseProgress();
  void PauseProgress(int level);
  void ResumeProgress();
  void ResumeProgress(int level);
  // status 0: failed; 1: succeeded; 2: failed, but the counter still advances.
  void StopProgress(int status);
  void StopProgress(int level, int status);

  // "L" and the level in at least three digits: L001, L012, L1234.
  static std::string StepName(int level);

  // What is held now (tests, benchmarks).
  const ProgressDictionary& NonFinalizedProgress() const { return _nonFinalizedProgressDictionary; }
  const ProgressDictionary& FinalizedProgress() const { return _finalizedPlayerProgressDictionary; }
  std::size_t WaitingCount() const { return _waitingToBeSentProgressList.size(); }
  bool IsTrackProgressActive() const { return _isTrackProgressActive; }

  ZintarLog::VelLog Log{"VelGm", ZintarLog::DebugLevels::Debug};

 private:
  void StartProgress(const std::string& stepName);
  void PauseProgress(const std::string& stepName);
  void ResumeProgress(const std::string& stepName);
  void StopProgress(const std::string& stepName, int status);
  PlayerProgress* GetNonFinalizedProgress(const std::string& stepName);
  void AddProgressToNonFinalizedDictionary(PlayerProgress progress);
  static void AddProgressToFinalizedDictionary(ProgressDictionary& dictionary,
                                               const PlayerProgress& progress);
  std::vector<PlayerProgress> GetPlayerProgressList() const;

  void SendProgress(const PlayerProgress& playerProgress);
  void SendProgress();
  void SendProgress(std::string playerProgress);
  platform::Routine SendProgressRoutine(std::string playerProgress);
  platform::Routine SendProgressBody(std::string playerProgress);

  void PauseAllProgresses();
  void ResumeAllProgresses();
  // Writes every finished step not yet delivered (the waiting ones included), or deletes the key
  // when there is none.
  void SaveProgress();
  // Banks the running steps' seconds (their clocks stop) and writes them.
  void SaveNonFinalizedProgress();
  void WriteNonFinalizedProgress();
  void DeleteProgress();
  void OnPauseStateChanged(bool isPaused);
  void OnFocusStateChanged(bool isFocused);

  static bool GameStartTracked();
  static void SetGameStartTracked(bool tracked);
  static int StoredProgressLevel();
  static void SetStoredProgressLevel(int level);
  static void LogLevelTooLow(const ZintarLog::VelLog& log);

  // Callbacks handed to longer-lived lists check it, so they do nothing once this service is gone.
  std::shared_ptr<int> _alive = std::make_shared<int>(0);
  ProgressDictionary _nonFinalizedProgressDictionary;
  ProgressDictionary _finalizedPlayerProgressDictionary;
  std::vector<PlayerProgress> _waitingToBeSentProgressList;
  bool _isTrackProgressActive = false;
  bool _isPersistent = false;
  // A send that found the client not yet initialized waits for it once, however many more sends are
  // asked for meanwhile (each stop offline asks for one).
  bool _sendWaitsForInitialization = false;
  PlayerProgressCollection _playerProgressCollection;
  std::vector<platform::Subscription> _subscriptions;
};

}  // namespace ZintarGM
