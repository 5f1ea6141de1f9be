// How a navigation node makes its list, and how a list asks its owner for its request text.
#pragma once

#include "TEvent.h"

#include <QString>
#include <cstdint>

class QWidget;
class TBaseListFrame;

// Asked before every load for the request text (arrives empty); false: load nothing.
using TGetParamsEvent = TEvent<bool(QString& Params)>;

// Makes the list of a navigation node of kind Kind, owned by and placed on Owner, with GetParams
// as its source of request texts; nullptr when no list could be made.
using TFrameCreator = TBaseListFrame* (*)(QWidget* Owner, int32_t Kind, const TGetParamsEvent& GetParams);
