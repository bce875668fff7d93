// Every check of a loaded KVX model: the per-triangle health rules against its header,
// then the whole-model check with the file's boundary list and start points.
#pragma once

#include <vector>

#include "ModelCheck.h"
#include "TINModel.h"

// The boundary list and start points of the model, by number.
inline TModelCheckInput ModelCheckInputOf(const TKelvaneTINModel& Model) {
  TModelCheckInput In;
  In.Edges.reserve(static_cast<size_t>(Model.Edges().Count()));
  for (int i = 0; i < Model.Edges().Count(); ++i) In.Edges.push_back(Model.Edges().Edge(i)->Number);
  for (int i = 0; i < Model.StartPoints().Count(); ++i) {
    const TKVXStartPoint& S = *Model.StartPoints().StartPoint(i);
    In.StartPoints.push_back({S.X, S.Y, S.Triangle ? S.Triangle->Number : 0});
  }
  return In;
}

// False when cancelled.
inline bool CheckKVXModel(const TKelvaneTINModel& Model, std::vector<TModelFinding>& Findings,
                          const TModelCheckControl& Control = {}) {
  return CheckModelFully(HealthLimitsOf(Model.Header()), Model, ModelCheckInputOf(Model), Findings,
                         Control);
}
