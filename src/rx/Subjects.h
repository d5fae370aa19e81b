// Every subject and relay in one include.
#pragma once

#include "rx/BehaviorRelay.h"
#include "rx/BehaviorSubject.h"
#include "rx/PublishRelay.h"
#include "rx/PublishSubject.h"
#include "rx/ReplaySubject.h"
