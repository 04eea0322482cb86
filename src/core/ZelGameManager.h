#pragma once
// The game manager: loads the read-only content once per process and runs the managers'
// start-up calls in their fixed order.

#include <map>
#include <string>
#include <vector>

#include "core/ContentData.h"
#include "core/Single.h"

struct AdsData;
struct AdvertisementData;

class ZelGameManager : public Quillfen::Single<ZelGameManager> {
 public:
  const ExcelLoadData& ExcelLoadDataInfo() const { return *excelLoaddtainfo; }
  const MaterialsData* MaterialsDataInfo = nullptr;
  const std::vector<const platform::Sprite*>* NationSprites = nullptr;
  std::map<int, std::string> GradingKeyValues;
  std::vector<std::string> RandomNames;
  // The flag of each name's language, line for line with RandomNames ("Names/NATIONS"); null
  // where none is given, and empty without that file: such names get a flag at random.
  std::vector<const platform::Sprite*> NameFlags;
  ::AdsData* AdsData = nullptr;
  ::AdvertisementData* AdvertisementData = nullptr;

  // Analytics, ads, UI root, banner frame, sound, match controller, in this order.
  void Init();
  // Places the banner frame on the top layer, sized after the screen height.
  void AdsInit();

 private:
  friend class Quillfen::Single<ZelGameManager>;
  ZelGameManager();
  const ExcelLoadData* excelLoaddtainfo = nullptr;
};
